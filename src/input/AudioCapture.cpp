#include "input/AudioCapture.h"

#include <QAudioSource>
#include <QMediaDevices>

AudioCapture::AudioCapture() = default;

AudioCapture::~AudioCapture() { end(); }

bool AudioCapture::probe(QAudioDevice* device, QAudioFormat* format, QString* error) {
    const QAudioDevice input = QMediaDevices::defaultAudioInput();
    if (input.isNull()) {
        *error = QStringLiteral("No microphone found");
        return false;
    }
    // The microphone's own rate and channels; float samples when it offers them, else its own kind,
    // converted to float as it arrives.
    QAudioFormat wanted = input.preferredFormat();
    if (wanted.sampleRate() <= 0) wanted.setSampleRate(48000);
    if (wanted.channelCount() <= 0) wanted.setChannelCount(1);
    QAudioFormat asFloat = wanted;
    asFloat.setSampleFormat(QAudioFormat::Float);
    *device = input;
    *format = input.isFormatSupported(asFloat) ? asFloat : wanted;
    return true;
}

bool AudioCapture::begin(const QAudioDevice& device, const QAudioFormat& format, int frames, AudioTap::Sink sink,
                         QString* error) {
    end();
    lost_ = false;
    tap_ = std::make_unique<AudioTap>(format, frames, std::move(sink));
    source_ = std::make_unique<QAudioSource>(device, format);
    // Room for several buffers, so a busy moment on this thread loses nothing.
    source_->setBufferSize(format.bytesForFrames(frames * 4));
    QObject::connect(source_.get(), &QAudioSource::stateChanged, this, [this](QAudio::State state) {
        if (state == QAudio::StoppedState && source_ && source_->error() != QAudio::NoError) lost_ = true;
    });
    io_ = source_->start();
    if (!io_ || source_->error() != QAudio::NoError || source_->state() == QAudio::StoppedState) {
        *error = QStringLiteral("The microphone \"%1\" could not be opened").arg(device.description());
        io_ = nullptr;
        source_.reset();
        tap_.reset();
        return false;
    }
    QObject::connect(io_, &QIODevice::readyRead, this, &AudioCapture::readAvailable);
    return true;
}

void AudioCapture::readAvailable() {
    if (!io_ || !tap_) return;
    for (;;) {
        const qint64 n = io_->read(chunk_.data(), qint64(chunk_.size()));
        if (n <= 0) break;
        tap_->take(chunk_.data(), n);
    }
}

void AudioCapture::end() {
    if (!source_) return;
    readAvailable();
    if (io_) QObject::disconnect(io_, nullptr, this, nullptr);
    QObject::disconnect(source_.get(), nullptr, this, nullptr);
    source_->stop();
    if (tap_) tap_->flush();
    io_ = nullptr;
    source_.reset();
    tap_.reset();
}
