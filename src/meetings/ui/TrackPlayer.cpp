#include "meetings/ui/TrackPlayer.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

TrackPlayer::TrackPlayer(const QString& path, double from, QObject* parent)
    : QObject(parent), path_(path), from_(from), player_(new QMediaPlayer(this)), output_(new QAudioOutput(this)) {
    player_->setAudioOutput(output_);
    // The seek is made once the player runs and can seek: one made while it loads is dropped.
    auto seek = [this] {
        if (!active_ || seeked_ || !player_->isSeekable() || player_->playbackState() != QMediaPlayer::PlayingState)
            return;
        seeked_ = true;
        if (from_ > 0) player_->setPosition(qint64(from_ * 1000.0));
    };
    connect(player_, &QMediaPlayer::seekableChanged, this, seek);
    connect(player_, &QMediaPlayer::playbackStateChanged, this, seek);
    connect(player_, &QMediaPlayer::mediaStatusChanged, this, [this, seek](QMediaPlayer::MediaStatus status) {
        if (!active_) return;
        if (!started_ && (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia)) {
            started_ = true;
            player_->play();
            seek();
        } else if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia) {
            end();
        }
    });
    connect(player_, &QMediaPlayer::errorOccurred, this, [this] { end(); });
    player_->setSource(QUrl::fromLocalFile(path));
}

TrackPlayer::~TrackPlayer() { player_->stop(); }

double TrackPlayer::position() const { return double(player_->position()) / 1000.0; }

void TrackPlayer::stop() {
    if (!active_) return;
    player_->stop();
    end();
}

void TrackPlayer::end() {
    if (!active_) return;
    active_ = false;
    emit finished();
}
