#include "input/AudioFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

extern "C" {
#include <libavformat/avformat.h>
}

#include "input/AacEncoder.h"
#include "input/AvError.h"

struct AudioFile::Codec {
    AVFormatContext* format = nullptr;
    std::unique_ptr<AacEncoder> aac;
    bool headerWritten = false;

    ~Codec() {
        aac.reset();
        if (format) {
            if (format->pb) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
};

AudioFile::AudioFile() = default;

AudioFile::~AudioFile() { finish(); }

std::unique_ptr<AudioFile> AudioFile::create(const QString& path, const AudioFormat& format, QString* error) {
    auto fail = [&](const QString& why, bool created) -> std::unique_ptr<AudioFile> {
        if (error) *error = why;
        if (created) QFile::remove(path);
        return nullptr;
    };
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_ERROR);  // the encoder's statistics are not for the user's terminal
        return true;
    }();
    (void)quiet;
    if (format.sampleRate <= 0 || format.channels <= 0 || format.channels > 8)
        return fail(
            QStringLiteral("unsupported audio format (%1 Hz, %2 channels)").arg(format.sampleRate).arg(format.channels),
            false);
    // The recording is the user's voice: only the user may read it. O_EXCL refuses a planted file.
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(QStringLiteral("cannot create %1: %2").arg(path, QString::fromLocal8Bit(strerror(errno))), false);
    ::flock(fd, LOCK_EX | LOCK_NB);  // new: nobody else holds it

    std::unique_ptr<AudioFile> file(new AudioFile());
    file->hold_ = fd;
    file->path_ = path;
    file->format_ = format;
    file->codec_ = std::make_unique<Codec>();
    Codec& c = *file->codec_;

    int rc = avformat_alloc_output_context2(&c.format, nullptr, "ipod", native.constData());
    if (rc < 0 || !c.format) return fail(QStringLiteral("cannot set up .m4a: ") + avError(rc), true);
    QString why;
    AudioFile* raw = file.get();
    c.aac = AacEncoder::add(
        c.format, format.sampleRate, format.channels, format.sampleRate, format.channels, 0,
        [raw](AVPacket* packet) { return av_interleaved_write_frame(raw->codec_->format, packet) >= 0; }, why);
    if (!c.aac) return fail(why, true);

    rc = avio_open(&c.format->pb, native.constData(), AVIO_FLAG_WRITE);
    if (rc < 0) return fail(QStringLiteral("cannot open %1: ").arg(path) + avError(rc), true);
    // An empty moov up front and a fragment about every half second; each packet is pushed to the disk.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", "empty_moov+default_base_moof+frag_discont", 0);
    av_dict_set(&options, "frag_duration", "500000", 0);
    av_dict_set(&options, "flush_packets", "1", 0);
    rc = avformat_write_header(c.format, &options);
    av_dict_free(&options);
    if (rc < 0) return fail(QStringLiteral("cannot write the file header: ") + avError(rc), true);
    c.headerWritten = true;
    return file;
}

bool AudioFile::write(const AudioBuffer& buffer) {
    if (!codec_ || broken_) return false;
    if (!buffer.samples || buffer.channels != format_.channels || buffer.sampleRate != format_.sampleRate) return false;
    if (!codec_->aac->encode(buffer.samples, buffer.frames)) {
        broken_ = true;
        return false;
    }
    frames_ += buffer.frames;
    return true;
}

void AudioFile::finish() {
    if (codec_) {
        if (codec_->headerWritten) {
            if (!broken_) codec_->aac->flush();
            av_write_trailer(codec_->format);
        }
        codec_.reset();
    }
    if (hold_ >= 0) ::close(hold_);  // lets go: the recording is whole
    hold_ = -1;
}

bool AudioFile::isHeld(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);  // lets go of the lock if it was had
    return held;
}
