#pragma once
// An AAC recording being written: .m4a, fragmented, so that a file cut short by a crash still plays up
// to its last fragment. Takes interleaved float audio in the format it was made for and encodes as it
// goes; the file is complete once the object is destroyed. Until then it is held with flock(), so that
// no launch takes it for a recording an ended run left behind (isHeld()).
#include <QString>
#include <memory>

#include "input/AudioBuffer.h"

class AudioFile {
public:
    ~AudioFile();
    AudioFile(const AudioFile&) = delete;
    AudioFile& operator=(const AudioFile&) = delete;

    // Creates `path` (mode 0600, never an existing file) for AAC at the format's rate and channel count,
    // with the encoder's defaults for everything else. None, with `error` set, when that fails; nothing
    // is left at `path` then.
    static std::unique_ptr<AudioFile> create(const QString& path, const AudioFormat& format, QString* error = nullptr);

    // Appends one buffer; false when it cannot be written (wrong format, encoder error).
    bool write(const AudioBuffer& buffer);
    // Frames taken in so far.
    long long frames() const { return frames_; }
    QString path() const { return path_; }
    AudioFormat format() const { return format_; }

    // Whether a recording at `path` is being written now, by this process or another.
    static bool isHeld(const QString& path);

private:
    struct Codec;
    AudioFile();
    void finish();

    std::unique_ptr<Codec> codec_;
    QString path_;
    AudioFormat format_;
    long long frames_ = 0;
    bool broken_ = false;
    int hold_ = -1;  // the descriptor the lock is held on
};
