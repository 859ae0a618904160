#pragma once
// The microphone side of the recorder: a QAudioSource on the default input, living on the recorder's
// audio thread. Every method but probe() runs on that thread.
#include <QAudioDevice>
#include <QAudioFormat>
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <vector>

#include "input/AudioTap.h"

class QAudioSource;
class QIODevice;

class AudioCapture : public QObject {
public:
    AudioCapture();
    ~AudioCapture() override;

    // Finds the default input and the format it is recorded in (float where the device takes it). False
    // with `error` when there is no microphone. Called on the event loop.
    static bool probe(QAudioDevice* device, QAudioFormat* format, QString* error);
    // Starts recording `device` in `format`, handing buffers of `frames` to `sink`. False with `error`
    // when the device does not open.
    bool begin(const QAudioDevice& device, const QAudioFormat& format, int frames, AudioTap::Sink sink, QString* error);
    // Stops, hands on what was still buffered, and lets the device go. Safe when not recording.
    void end();
    // The device failed or went away while recording.
    bool lost() const { return lost_; }

private:
    void readAvailable();

    std::unique_ptr<QAudioSource> source_;
    QIODevice* io_ = nullptr;
    std::unique_ptr<AudioTap> tap_;
    std::vector<char> chunk_ = std::vector<char>(64 * 1024);
    std::atomic<bool> lost_{false};
};
