#include "input/Recorder.h"

#include <QDir>
#include <QFile>
#include <cmath>

#include "core/Uuid.h"
#include "input/AudioCapture.h"

Recorder::Recorder() {
    thread_.setObjectName(QStringLiteral("audio"));
    capture_ = new AudioCapture();
    capture_->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, capture_, &QObject::deleteLater);
    thread_.start(QThread::TimeCriticalPriority);
}

Recorder::~Recorder() {
    stop();
    thread_.quit();
    thread_.wait();
}

std::unique_ptr<AudioFile> Recorder::makeFile(const QString& path, const AudioFormat& format, QString* error) {
    return AudioFile::create(path, format, error);
}

Recorder::Started Recorder::start() {
    // A start while recording ends the earlier run first; its file is closed and left where it is.
    if (recording()) stop();

    QAudioDevice device;
    QAudioFormat format;
    QString error;
    // The device list is the media layer's, kept on the event loop; only the stream lives on the audio thread.
    if (!AudioCapture::probe(&device, &format, &error)) return Started{false, error};

    // Qt gives an empty temporary folder when TMPDIR names none: never fall back to the working folder.
    const QString tmp = QDir::tempPath();
    if (tmp.isEmpty()) return Started{false, QStringLiteral("no temporary folder")};
    const QString path =
        QDir(tmp).filePath(QStringLiteral("parlune-") + Uuid::text(Uuid::make()) + QStringLiteral(".m4a"));
    std::unique_ptr<AudioFile> file = makeFile(path, AudioFormat{format.sampleRate(), format.channelCount()}, &error);
    if (!file) return Started{false, error};
    {
        std::lock_guard guard(lock_);
        file_ = std::move(file);
    }
    url_ = path;

    bool opened = false;
    QMetaObject::invokeMethod(
        capture_,
        [&] {
            opened = capture_->begin(
                device, format, bufferFrames, [this](const AudioBuffer& b) { handle(b); }, &error);
        },
        Qt::BlockingQueuedConnection);
    if (!opened) {
        // Nothing was recorded: take the empty file away so that no stray recording stays behind.
        discard();
        return Started{false, error};
    }
    return Started{};
}

void Recorder::discard() {
    QMetaObject::invokeMethod(
        capture_, [this] { capture_->end(); }, Qt::BlockingQueuedConnection);
    {
        std::lock_guard guard(lock_);
        file_.reset();
    }
    if (url_) QFile::remove(*url_);
    url_.reset();
}

std::optional<QString> Recorder::stop() {
    bool lost = false;
    QMetaObject::invokeMethod(
        capture_,
        [&] {
            lost = capture_->lost();
            capture_->end();
        },
        Qt::BlockingQueuedConnection);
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
