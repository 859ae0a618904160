#pragma once
// One recording: its video, its title to rename, its guide's steps beside the player, and what can be
// done with it (show the file, copy, export or print the guide, trim, make the guide again, delete).
#include <QUuid>
#include <QWidget>
#include <functional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMediaPlayer;
class QPushButton;
class QSlider;
class QToolButton;
class QVBoxLayout;
class QVideoWidget;

class RecordingDetail : public QWidget {
    Q_OBJECT
public:
    RecordingDetail(const QUuid& id, std::function<void()> back, QWidget* parent = nullptr);

    QUuid id() const { return id_; }
    QString titleText() const;
    QString countText() const;
    bool copyEnabled() const;
    QPushButton* copyButton() const { return copy_; }
    // Step cards' numbers and titles, in order, and whether the note for a guide without narration shows.
    QStringList stepTitles() const;
    bool noNarrationNote() const;
    bool makeButtonShown() const;
    QMediaPlayer* player() const { return player_; }
    // Play or pause, the position in the movie, and its time so far of its length ("0:03 / 1:15").
    QToolButton* playButton() const { return playButton_; }
    QSlider* seekSlider() const { return seek_; }
    QString clockText() const;

    // The actions, as the buttons and the menu call them.
    void copyGuide();
    void playStep(int index);
    void trimTo(double start, double end);
    void makeAgain();
    void deleteRecording();
    void submitTitle(const QString& text);

private:
    void refresh();
    void loadMovie();
    QHBoxLayout* controls();
    void showPlayback();
    void exportGuide();
    void askTrim();

    QUuid id_;
    std::function<void()> back_;
    QLineEdit* title_;
    QLabel* meta_;
    QPushButton* copy_;
    QPushButton* export_;
    QPushButton* print_;
    QLabel* count_;
    QLabel* making_;
    QPushButton* make_;
    QVBoxLayout* steps_;
    QLabel* note_;
    QMediaPlayer* player_;
    QVideoWidget* video_;
    QToolButton* playButton_ = nullptr;
    QSlider* seek_ = nullptr;
    QLabel* clock_ = nullptr;
    bool poster_ = false;  // the movie being opened is to show its first picture
    QString shownTitle_;
    QStringList stepTitles_;
    bool copied_ = false;
};
