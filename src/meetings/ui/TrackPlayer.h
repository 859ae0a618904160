#pragma once
// Plays one audio track from a moment in it, through the desktop's sound server. Playback starts once
// the file has loaded and the position is set as soon as the running player can seek. A file that cannot be
// opened ends it quietly. Event loop only.
#include <QObject>
#include <QString>

class QAudioOutput;
class QMediaPlayer;

class TrackPlayer : public QObject {
    Q_OBJECT
public:
    TrackPlayer(const QString& path, double from, QObject* parent = nullptr);
    ~TrackPlayer() override;

    QString path() const { return path_; }
    double from() const { return from_; }
    // Loading or playing, not yet at the end, stopped or failed.
    bool active() const { return active_; }
    // Where playback is in the track, in seconds.
    double position() const;
    void stop();

signals:
    void finished();

private:
    void end();

    QString path_;
    double from_;
    bool active_ = true;
    bool started_ = false;
    bool seeked_ = false;
    QMediaPlayer* player_;
    QAudioOutput* output_;
};
