#pragma once
// A screen recording being written: H.264 video (libx264) and up to two AAC tracks (the narration, then
// the computer's sound) in a fragmented QuickTime movie, so that a recording cut short by a crash still
// plays up to its last fragment. Not thread-safe: the recorder calls it under its own lock.
#include <QString>
#include <memory>
#include <optional>

class MovieWriter {
public:
    struct Audio {
        int rate = 0;  // of the audio handed in
        int channels = 0;
    };
    struct Settings {
        int width = 0, height = 0;              // of the movie, even
        int sourceWidth = 0, sourceHeight = 0;  // of the frames handed in; the movie's size when 0
        int bitRate = 4'000'000;
        int keyInterval = 60;  // frames
        std::optional<Audio> voice;
        std::optional<Audio> sound;
    };
    enum class Track { voice, sound };

    ~MovieWriter();
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;

    // Creates `path` and writes the movie's header. None with `error` when that fails; nothing is left.
    static std::unique_ptr<MovieWriter> create(const QString& path, const Settings& settings, QString& error);

    // One frame of BGRA pixels of the source size, shown from `seconds` into the movie (later than the
    // frame before). False once writing failed.
    bool video(const uchar* bgra, int stride, double seconds);
    // Audio of the format given for that track, following on from the track's audio so far.
    bool audio(Track track, const float* samples, int frames);
    // Whether writing still goes well.
    bool writing() const { return !failed_; }
    long long framesWritten() const { return frames_; }

    // Ends every track and writes the movie's end; false when the movie is not complete.
    bool finish(QString& error);
    // Stops and removes the file.
    void cancel();

private:
    struct Codec;
    MovieWriter();
    bool drainVideo(bool all);
    bool write(struct AVPacket* packet);
    std::unique_ptr<Codec> c_;
    QString path_;
    bool failed_ = false;
    bool closed_ = false;
    long long frames_ = 0;
};
