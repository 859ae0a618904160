#pragma once
// Reading and cutting recorded movies with FFmpeg: their length, their first audio track as an .m4a, a
// still at a given moment, and a copy of a span without re-encoding. Blocking; any thread.
#include <QImage>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>

namespace MovieFile {
// Length in seconds; none when the file does not open as a movie.
std::optional<double> duration(const QString& path, QString* error = nullptr);
// Writes the first audio track, copied as it is, to `out` as an .m4a. False with `error` when the movie
// has no audio track or the copy fails; nothing is left at `out` then.
bool extractFirstAudio(const QString& movie, const QString& out, QString& error);

struct Trimmed {
    double start = 0;  // where the copy really begins: the key frame at or before the asked start
    double end = 0;
};
// Copies every track from the key frame at or before `start` to `end` into a new movie at `out`, its
// times starting at zero. None with `error` when that fails; nothing is left at `out` then.
std::optional<Trimmed> copySpan(const QString& movie, const QString& out, double start, double end, QString& error);

// Stills from one movie, asked for in any order; one decoder serves them all.
class Frames {
public:
    static std::unique_ptr<Frames> open(const QString& path, QString& error);
    ~Frames();
    // The frame shown at `seconds`, taking any frame within `tolerance` either side, scaled down (never
    // up) to fit `largest`. A null picture when there is none.
    QImage at(double seconds, double tolerance, QSize largest);

private:
    struct Decoder;
    Frames();
    std::unique_ptr<Decoder> d_;
};
}  // namespace MovieFile
