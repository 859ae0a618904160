#pragma once
// The words shown in a picture, as plain text in reading order: lines top to bottom, pieces of one line
// left to right (three spaces apart), wide vertical gaps as blank lines. Recognition is Tesseract's
// (English; no language detection), run off the event loop.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>

class QObject;

namespace TextReader {

// One piece the recogniser found: its box in normalised picture coordinates (0 to 1, origin at the
// bottom-left corner, y growing upwards) and its reading.
struct Finding {
    QRectF box;
    QString string;
};

using Done = std::function<void(std::optional<QString>)>;

// Reads the first picture in `bytes` on a worker thread and calls `done` once on `context`'s thread
// (dropped when `context` is gone first). None when the bytes hold no picture or no text is found.
void read(const QByteArray& bytes, QObject* context, Done done);
void read(const QImage& image, QObject* context, Done done);

// The same, blocking the calling thread (workers, tests and benchmarks).
std::optional<QString> readNow(const QByteArray& bytes);
std::optional<QString> readNow(const QImage& image);

// The line boxes Tesseract finds in `image`, in its order. A large picture's blocks of text are read
// side by side on up to `threads` threads (by default one a core, eight at most).
QList<Finding> recognise(const QImage& image);
QList<Finding> recognise(const QImage& image, int threads);

// How many loaded engines wait for the next read. They are released a minute after the last read ends.
int loadedEngines();

// Orders and joins findings; none for an empty list.
std::optional<QString> layout(QList<Finding> findings);

}  // namespace TextReader
