#pragma once
// Doubles for the meeting tests: a sound-server stream the test feeds by hand, and a WAV file writer.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Microphone.h"

// A stream whose audio is whatever the test hands to feed(); it can refuse to start.
class FedStream final : public MicrophoneStream {
public:
    struct Control {
        std::mutex mutex;
        Sink sink;  // set while started
        bool refuse = false;
        std::atomic<int> starts{0};
        std::atomic<int> stops{0};
        int open = 0;      // streams started and not stopped, under `mutex`
        int mostOpen = 0;  // the most that were ever open at once, under `mutex`
        int channels = 1;  // the stream's
        // Hands `frames` frames of `value` (in every channel) to the running stream; false when stopped.
        bool feed(float value, int frames) {
            std::vector<float> samples(size_t(frames) * size_t(channels), value);
            std::lock_guard hold(mutex);
            if (!sink) return false;
            sink(samples.data(), frames);
            return true;
        }
    };

    FedStream(std::shared_ptr<Control> control, int rate, int channels) : control_(std::move(control)) {
        info_.name = QStringLiteral("fed");
        info_.description = QStringLiteral("Fed stream");
        info_.sampleRate = rate;
        info_.channels = channels;
        control_->channels = channels;
    }
    ~FedStream() override { stop(); }
    const MicrophoneInfo& info() const override { return info_; }
    bool start(Sink sink, QString& error) override {
        std::lock_guard hold(control_->mutex);
        if (control_->refuse) {
            error = QStringLiteral("refused");
            return false;
        }
        ++control_->starts;
        control_->mostOpen = std::max(control_->mostOpen, ++control_->open);
        control_->sink = std::move(sink);
        return true;
    }
    void stop() override {
        std::lock_guard hold(control_->mutex);
        if (control_->sink) {
            ++control_->stops;
            --control_->open;
        }
        control_->sink = nullptr;
    }
    bool lost() const override { return false; }

private:
    std::shared_ptr<Control> control_;
    MicrophoneInfo info_;
};

// A 16-bit PCM mono WAV of `seconds` at `rate` Hz, a quiet tone; false when it cannot be written.
inline bool writeWav(const QString& path, double seconds, int rate = 8000) {
    const auto frames = quint32(seconds * rate);
    QByteArray data(qsizetype(frames) * 2, '\0');
    for (quint32 i = 0; i < frames; ++i) qToLittleEndian<qint16>(qint16((i % 40) * 100), data.data() + i * 2);
    QByteArray head;
    const auto u32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        head.append(b, 4);
    };
    const auto u16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        head.append(b, 2);
    };
    head += "RIFF";
    u32(36 + quint32(data.size()));
    head += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(quint32(rate));
    u32(quint32(rate) * 2);
    u16(2);
    u16(16);
    head += "data";
    u32(quint32(data.size()));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(head + data) == head.size() + data.size();
}
