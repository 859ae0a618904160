#include "input/Recorder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cmath>

#include "core/Files.h"
#include "core/Paths.h"
#include "core/Uuid.h"
#include "input/AudioTap.h"
#include "platform/Microphone.h"

Recorder::Recorder() = default;

Recorder::~Recorder() { stop(); }

std::unique_ptr<AudioFile> Recorder::makeFile(const QString& path, const AudioFormat& format, QString* error) {
    return AudioFile::create(path, format, error);
}

QString Recorder::folder() {
    const QString path = Paths::file(QStringLiteral("work"));
    return Files::privateFolder(path) ? path : QString();
}

bool Recorder::isRecordingName(const QString& name) {
    static const QRegularExpression pattern(
        QStringLiteral("^parlune-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.m4a$"));
    return pattern.match(name).hasMatch();
}

Recorder::Started Recorder::start() {
    // A start while recording ends the earlier run first; its file is closed and left where it is.
    if (recording()) stop();

    QString error;
    std::unique_ptr<MicrophoneStream> stream = Microphone::openDefault(error);
    if (!stream) return Started{false, error};
    const MicrophoneInfo& input = stream->info();

    const QString work = folder();
    if (work.isEmpty()) return Started{false, QStringLiteral("no work folder for the recording")};
    const QString path =
        QDir(work).filePath(QStringLiteral("parlune-") + Uuid::text(Uuid::make()) + QStringLiteral(".m4a"));
    std::unique_ptr<AudioFile> file = makeFile(path, AudioFormat{input.sampleRate, input.channels}, &error);
    if (!file) return Started{false, error};
    {
        std::lock_guard guard(lock_);
        file_ = std::move(file);
    }
    url_ = path;

    QAudioFormat format;
    format.setSampleRate(input.sampleRate);
    format.setChannelCount(input.channels);
    format.setSampleFormat(QAudioFormat::Float);
    tap_ = std::make_unique<AudioTap>(format, bufferFrames, [this](const AudioBuffer& b) { handle(b); });
    AudioTap* tap = tap_.get();
    const qint64 frameBytes = qint64(sizeof(float)) * input.channels;
    if (!stream->start(
            [tap, frameBytes](const float* samples, int frames) {
                tap->take(reinterpret_cast<const char*>(samples), frameBytes * frames);
            },
            error)) {
        // Nothing was recorded: take the empty file away so that no stray recording stays behind.
        tap_.reset();
        discard();
        return Started{false, error};
    }
    stream_ = std::move(stream);
    return Started{};
}

void Recorder::discard() {
    {
        std::lock_guard guard(lock_);
        file_.reset();
    }
    if (url_) QFile::remove(*url_);
    url_.reset();
}

std::optional<QString> Recorder::stop() {
    bool lost = false;
    if (stream_) {
        stream_->stop();
        lost = stream_->lost();
        stream_.reset();
        tap_->flush();  // the last, shorter buffer
        tap_.reset();
    }
    long long frames = 0;
    {
        std::lock_guard guard(lock_);
        if (file_) frames = file_->frames();
        file_.reset();  // closes the file; a write in progress has finished, as it holds the lock
    }
    std::optional<QString> url = std::exchange(url_, std::nullopt);
    if (url && lost && frames == 0) {
        // The microphone went away before any audio came: there is no recording, only an empty file.
        QFile::remove(*url);
        return std::nullopt;
    }
    return url;
}

bool Recorder::recording() const { return url_.has_value(); }

void Recorder::setOnBuffer(OnBuffer fn) {
    auto next = fn ? std::make_shared<const OnBuffer>(std::move(fn)) : nullptr;
    std::lock_guard guard(lock_);
    onBuffer_ = std::move(next);
}

Recorder::OnBuffer Recorder::onBuffer() const {
    std::lock_guard guard(lock_);
    return onBuffer_ ? *onBuffer_ : OnBuffer();
}

std::optional<Recorder::Levels> Recorder::measure(const AudioBuffer& buffer) {
    if (!buffer.samples) return std::nullopt;
    float peak = 0;
    double squares = 0;
    for (int i = 0; i < buffer.frames; i += 8) {
        const float v = buffer.at(i, 0);
        peak = std::max(peak, std::fabs(v));
        squares += double(v) * double(v);
    }
    // The divisor is the frame count over eight, not the number of samples visited.
    const int d = buffer.frames < 8 ? 1 : buffer.frames / 8;
    return Levels{peak, float(std::sqrt(squares / d))};
}

void Recorder::handle(const AudioBuffer& buffer) {
    std::shared_ptr<const OnBuffer> listener;
    {
        std::lock_guard guard(lock_);
        if (file_) file_->write(buffer);  // a buffer that cannot be written is skipped without a word
        listener = onBuffer_;
    }
    if (listener) (*listener)(buffer);
    if (const std::optional<Levels> levels = measure(buffer)) {
        if (onLevel) onLevel(levels->peak);
        if (onRMS) onRMS(levels->rms);
    }
}
