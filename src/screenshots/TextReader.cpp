#include "screenshots/TextReader.h"

#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <QBuffer>
#include <QImageReader>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "core/HeapTrim.h"
#include "core/Log.h"
#include "core/Workers.h"
#include "text/IcuRegex.h"

namespace TextReader {

namespace {

double midY(const Finding& f) { return f.box.y() + f.box.height() / 2; }

bool sameLine(const Finding& a, const Finding& b) {
    return std::abs(midY(a) - midY(b)) < std::min(a.box.height(), b.box.height()) / 2;
}

// A before B: on one line, left before right; otherwise the higher one first. Not a strict weak
// ordering (the same-line test is not transitive), so the sort below is a plain merge sort written
// out here: it only ever compares elements inside the ranges it merges, whatever the answers.
bool before(const Finding& a, const Finding& b) {
    if (sameLine(a, b)) return a.box.x() < b.box.x();
    return midY(a) > midY(b);
}

void insertionSort(QList<Finding>& v, qsizetype from, qsizetype to) {
    for (qsizetype i = from + 1; i < to; ++i) {
        Finding item = v[i];
        qsizetype j = i;
        while (j > from && before(item, v[j - 1])) {
            v[j] = v[j - 1];
            --j;
        }
        v[j] = item;
    }
}

void stableSort(QList<Finding>& v) {
    constexpr qsizetype run = 8;
    const qsizetype n = v.size();
    for (qsizetype i = 0; i < n; i += run) insertionSort(v, i, std::min(n, i + run));
    QList<Finding> buffer(n);
    for (qsizetype width = run; width < n; width *= 2) {
        for (qsizetype lo = 0; lo < n; lo += 2 * width) {
            const qsizetype mid = std::min(n, lo + width), hi = std::min(n, lo + 2 * width);
            qsizetype i = lo, j = mid, k = lo;
            // Take from the right only when it strictly comes first: equal pieces keep their order.
            while (i < mid && j < hi) buffer[k++] = before(v[j], v[i]) ? v[j++] : v[i++];
            while (i < mid) buffer[k++] = v[i++];
            while (j < hi) buffer[k++] = v[j++];
        }
        std::swap(v, buffer);
    }
}

std::optional<QImage> decode(const QByteArray& bytes) {
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);  // the first picture only
    const QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return image;
}

using Engine = std::unique_ptr<tesseract::TessBaseAPI>;

// Pieces of one picture are read side by side, each by an engine of its own, on a thread a core and eight
// at most (an engine holds about 20 MB).
int readers() { return std::clamp(QThread::idealThreadCount(), 1, 8); }

// Loading the English model costs more than reading a small picture, so loaded engines are kept for the
// next read. An engine serves one thread at a time: reads and pieces at the same moment each take one of
// their own, and as many are kept as one picture's pieces use. Each holds tens of megabytes, so once no
// read has used them for a minute they are let go, and the next read loads the model again.
class Engines {
public:
    static constexpr double unusedFor = 60;  // seconds

    static Engines& shared() {
        static Engines engines;  // ends before the recogniser's own statics, which came first
        return engines;
    }

    // None when the model does not load.
    Engine take() {
        {
            std::lock_guard guard(lock_);
            ++busy_;
            release_.cancel();
            if (!idle_.empty()) {
                Engine engine = std::move(idle_.back());
                idle_.pop_back();
                return engine;
            }
        }
        auto engine = std::make_unique<tesseract::TessBaseAPI>();
        if (engine->Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0) {
            std::lock_guard guard(lock_);
            settle();
            return nullptr;
        }
        engine->SetVariable("debug_file", "/dev/null");
        engine->SetPageSegMode(tesseract::PSM_AUTO);
        return engine;
    }

    void give(Engine engine) {
        engine->Clear();  // the picture and its results go; the model stays
        std::lock_guard guard(lock_);
        if (int(idle_.size()) < readers()) idle_.push_back(std::move(engine));
        settle();
    }

    int loaded() {
        std::lock_guard guard(lock_);
        return int(idle_.size());
    }

private:
    // One engine came back (or never loaded): when none is out, the kept ones wait their minute.
    void settle() {
        if (--busy_ > 0 || idle_.empty()) return;
        release_.cancel();
        release_ = Clock::shared().after(unusedFor, [this] { release(); });
    }

    void release() {
        std::vector<Engine> gone;
        {
            std::lock_guard guard(lock_);
            if (busy_ > 0) return;  // a read began: its last engine back starts the wait again
            gone.swap(idle_);
        }
        if (gone.empty()) return;
        const size_t count = gone.size();
        gone.clear();
        // The word lists the engines loaded stay in the library's cache until asked to go.
        tesseract::TessBaseAPI::ClearPersistentCache();
        HeapTrim::soon();  // the models' many small blocks, freed, go back to the system off the event loop
        slog(QStringLiteral("text recognition: released %1 engines unused for a minute").arg(count));
    }

    std::mutex lock_;
    std::vector<Engine> idle_;
    int busy_ = 0;
    Timer release_;
};

// Appends the lines the engine recognised, in its order, with boxes in normalised coordinates of `image`.
void collectLines(tesseract::TessBaseAPI& api, const QImage& image, QList<Finding>& out) {
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it) return;
    const double w = image.width(), h = image.height();
    do {
        std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
        if (!text) continue;
        const QString line = QString::fromUtf8(text.get()).trimmed();
        if (line.isEmpty()) continue;
        int left = 0, top = 0, right = 0, bottom = 0;
        if (!it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom)) continue;
        out.append({QRectF(left / w, 1.0 - bottom / h, (right - left) / w, (bottom - top) / h), line});
    } while (it->Next(tesseract::RIL_TEXTLINE));
}

// How ink is told from ground. One threshold for the whole picture leaves grey text beside a dark
// heading (a page's secondary lines, a caption) on the ground's side, unread; a threshold for each part
// of the picture reads it. A large picture keeps the one threshold: read part by part, its pieces give
// other lines than a whole read of it would.
enum class Thresholds { whole, local };
void thresholds(tesseract::TessBaseAPI& api, Thresholds kind) {
    api.SetVariable("thresholding_method", kind == Thresholds::local ? "1" : "0");
}

void setImage(tesseract::TessBaseAPI& api, const QImage& image, int resolution) {
    api.SetImage(image.constBits(), image.width(), image.height(), 3, int(image.bytesPerLine()));
    api.SetSourceResolution(resolution);
}

// The text blocks the layout analysis finds in `area` of the picture set on `api`, each cut between its
// lines into pieces: every piece holds whole lines of one block and no part of any other. A piece ends
// where the next line starts in another band of `band` rows of the picture, so the lines of a block
// found by another layout are cut in the same places. None when the blocks overlap, so that a piece read
// on its own could see another's text.
std::optional<QList<QRect>> pieces(tesseract::TessBaseAPI& api, const QRect& area, int band) {
    api.SetRectangle(area.x(), area.y(), area.width(), area.height());
    struct Block {
        QRect box;
        bool text = false;
        QList<QRect> lines;
    };
    QList<Block> blocks;
    std::unique_ptr<tesseract::PageIterator> it(api.AnalyseLayout());
    if (!it) return QList<QRect>();
    const auto box = [&](tesseract::PageIteratorLevel level) {
        int left = 0, top = 0, right = 0, bottom = 0;
        if (!it->BoundingBox(level, &left, &top, &right, &bottom)) return QRect();
        return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    };
    do {
        if (blocks.isEmpty() || it->IsAtBeginningOf(tesseract::RIL_BLOCK))
            blocks.append({box(tesseract::RIL_BLOCK), PTIsTextType(it->BlockType()), {}});
        if (blocks.last().text) blocks.last().lines.append(box(tesseract::RIL_TEXTLINE));
    } while (it->Next(tesseract::RIL_TEXTLINE));
    for (qsizetype i = 0; i < blocks.size(); ++i)
        for (qsizetype j = i + 1; j < blocks.size(); ++j)
            if (blocks[i].box.intersects(blocks[j].box)) return std::nullopt;
    // The recogniser reads a line better with a little of the ground around it, as it has in a whole
    // read: a block gets a margin where that reaches into no other block.
    const auto margin = [&](qsizetype i) {
        constexpr int around = 6;
        const QRect wide = blocks[i].box.adjusted(-around, -around, around, around).intersected(area);
        for (qsizetype j = 0; j < blocks.size(); ++j)
            if (j != i && wide.intersects(blocks[j].box)) return blocks[i].box;
        return wide;
    };
    QList<QRect> out;
    for (qsizetype n = 0; n < blocks.size(); ++n) {
        const Block& b = blocks[n];
        if (!b.text || b.lines.isEmpty()) continue;
        const QRect area = margin(n);
        int top = area.top(), reach = b.box.top(), first = b.lines[0].top() / band;
        for (qsizetype i = 0; i < b.lines.size(); ++i) {
            reach = std::max(reach, b.lines[i].bottom());
            // A cut between two lines passes below every line before it and above every line after it.
            if (i + 1 == b.lines.size() || b.lines[i + 1].top() / band == first) continue;
            int below = b.box.bottom();
            for (qsizetype j = i + 1; j < b.lines.size(); ++j) below = std::min(below, b.lines[j].top());
            if (below <= reach) continue;
            const int cut = (reach + below + 1) / 2;
            out.append(QRect(QPoint(area.left(), top), QPoint(area.right(), cut - 1)));
            top = cut;
            first = b.lines[i + 1].top() / band;
        }
        out.append(QRect(QPoint(area.left(), top), area.bottomRight()));
    }
    return out;
}

// The picture's sides, left to right: where columns without ink (every pixel of a column within a few
// levels of the others) run at least `wide` across, the picture is parted down their middle. The whole
// picture when there is no such gap.
QList<QRect> sides(const QImage& image, int wide) {
    const int w = image.width(), h = image.height();
    std::vector<uchar> low(size_t(w), 255), high(size_t(w), 0);
    for (int y = 0; y < h; ++y) {
        const uchar* p = image.constScanLine(y);
        for (size_t x = 0; x < size_t(w); ++x, p += 3) {
            const auto grey = uchar((p[0] + 2 * p[1] + p[2]) / 4);
            low[x] = std::min(low[x], grey);
            high[x] = std::max(high[x], grey);
        }
    }
    constexpr int level = 16;
    QList<QRect> out;
    int from = 0, lastInk = -1;
    for (int x = 0; x < w; ++x) {
        if (high[size_t(x)] - low[size_t(x)] <= level) continue;
        if (lastInk >= 0 && x - lastInk - 1 >= wide) {
            const int cut = (lastInk + x + 1) / 2;
            out.append(QRect(from, 0, cut - from, h));
            from = cut;
        }
        lastInk = x;
    }
    out.append(QRect(from, 0, w - from, h));
    return out;
}

// The lines of `image` (RGB888). A large picture's layout is analysed once, and its pieces are then
// recognised side by side on up to `threads` threads, each with an engine of its own; the lines come out
// in the order the whole picture would be read.
//
// The layout of the whole picture takes a while on one thread. Meanwhile the helpers analyse the layouts
// of the picture's sides, which often find the same blocks, and start reading the pieces of those: a piece
// is read the same whoever found it, so a piece the whole layout also has is kept, and any other is
// dropped. The helpers get their engines ready (loading the model when none is kept) first.
QList<Finding> readLines(const QImage& image, int resolution, int threads) {
    QList<Finding> out;
    constexpr qsizetype large = 1000 * 1000;  // pixels: below this one engine reads faster than several
    if (threads < 2 || qsizetype(image.width()) * image.height() < large) {
        Engine api = Engines::shared().take();
        if (!api) return out;
        // A large picture is thresholded as a whole, as its pieces are, however many threads read it.
        thresholds(*api, qsizetype(image.width()) * image.height() < large ? Thresholds::local : Thresholds::whole);
        setImage(*api, image, resolution);
        if (api->Recognize(nullptr) == 0) collectLines(*api, image, out);
        Engines::shared().give(std::move(api));
        return out;
    }
    // About six lines of screen text a piece: enough pieces to share a screen among the threads.
    const int band = std::max(1, image.height() / 9);
    const auto key = [](const QRect& r) { return std::array<int, 4>{r.x(), r.y(), r.width(), r.height()}; };
    struct Piece {
        bool started = false, done = false;
        QList<Finding> lines;
    };
    std::mutex lock;
    std::condition_variable changed;
    std::map<std::array<int, 4>, Piece> read;  // every piece queued, by its area
    std::deque<QRect> queue;                   // pieces to read, before any side left to lay out
    std::deque<QRect> sidesLeft;
    QList<QRect> whole;  // the whole layout's pieces, once known: none when the picture is read whole
    bool known = false;
    const QList<QRect> parts = sides(image, std::max(32, image.width() / 24));
    if (parts.size() > 1) sidesLeft.assign(parts.begin(), parts.end());
    const auto wanted = [&](const QRect& r) { return !known || whole.contains(r); };
    const auto finished = [&] {
        if (!known) return false;
        for (const QRect& r : whole)
            if (!read[key(r)].done) return false;
        return true;
    };
    // Queues a piece unless it is queued already; under the lock.
    const auto add = [&](const QRect& r, bool first) {
        Piece& piece = read[key(r)];
        if (piece.started) return;
        piece.started = true;
        if (first)
            queue.push_front(r);
        else
            queue.push_back(r);
    };
    auto work = [&](tesseract::TessBaseAPI& api) {
        std::unique_lock guard(lock);
        for (;;) {
            changed.wait(guard, [&] { return !queue.empty() || !sidesLeft.empty() || finished(); });
            if (!queue.empty()) {
                const QRect r = queue.front();
                queue.pop_front();
                if (!wanted(r)) continue;
                guard.unlock();
                QList<Finding> found;
                api.SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
                api.SetRectangle(r.x(), r.y(), r.width(), r.height());
                if (api.Recognize(nullptr) == 0) collectLines(api, image, found);
                guard.lock();
                Piece& piece = read[key(r)];
                piece.lines = std::move(found);
                piece.done = true;
                changed.notify_all();
            } else if (!sidesLeft.empty() && !known) {
                const QRect side = sidesLeft.front();
                sidesLeft.pop_front();
                guard.unlock();
                api.SetPageSegMode(tesseract::PSM_AUTO);
                const std::optional<QList<QRect>> found = pieces(api, side, band);
                setImage(api, image, resolution);  // a layout's state goes before the pieces are read
                guard.lock();
                if (found && !known)
                    for (const QRect& r : *found) add(r, false);
                changed.notify_all();
            } else if (!sidesLeft.empty()) {
                sidesLeft.clear();
            } else {
                return;  // finished
            }
        }
    };
    auto help = [&] {
        omp_set_max_active_levels(0);  // each thread's own: a new thread starts with the library's default
        Engine api = Engines::shared().take();
        if (!api) return;
        thresholds(*api, Thresholds::whole);
        setImage(*api, image, resolution);
        work(*api);
        api->SetPageSegMode(tesseract::PSM_AUTO);
        Engines::shared().give(std::move(api));
    };
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t) helpers.emplace_back(help);
    Engine first = Engines::shared().take();
    std::optional<QList<QRect>> laidOut;
    if (first) {
        thresholds(*first, Thresholds::whole);
        setImage(*first, image, resolution);
        laidOut = pieces(*first, image.rect(), band);
    }
    const bool split = laidOut && laidOut->size() >= 2;
    {
        std::lock_guard guard(lock);
        known = true;
        if (split) {
            whole = *laidOut;
            // Pieces still to read come first, in their order, before any side's guesses left in the queue.
            for (qsizetype i = whole.size() - 1; i >= 0; --i) add(whole.at(i), true);
        }
    }
    changed.notify_all();
    if (first && split) {
        setImage(*first, image, resolution);
        work(*first);
        first->SetPageSegMode(tesseract::PSM_AUTO);
        Engines::shared().give(std::move(first));
    } else if (first) {
        setImage(*first, image, resolution);
        first->SetPageSegMode(tesseract::PSM_AUTO);
        if (first->Recognize(nullptr) == 0) collectLines(*first, image, out);
        Engines::shared().give(std::move(first));
    }
    for (std::thread& t : helpers) t.join();
    for (const QRect& r : whole) out += read[key(r)].lines;
    return out;
}

template <typename Input>
void readAsync(Input input, QObject* context, Done done) {
    QPointer<QObject> guard(context);
    Workers::start([input = std::move(input), guard, done = std::move(done)]() mutable {
        std::optional<QString> words = readNow(input);
        if (!guard) return;
        QMetaObject::invokeMethod(
            guard.data(), [done = std::move(done), words = std::move(words)]() { done(words); }, Qt::QueuedConnection);
    });
}

}  // namespace

QList<Finding> recognise(const QImage& source) { return recognise(source, readers()); }

QList<Finding> recognise(const QImage& source, int threads) {
    QList<Finding> out;
    if (source.isNull() || source.width() < 3 || source.height() < 3) return out;
    // Screen text is small for the recogniser: reading it at twice the size finds far more of it.
    const bool small = source.width() * source.height() < 1200 * 1000;
    const QImage image =
        (small ? source.scaled(source.size() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation) : source)
            .convertToFormat(QImage::Format_RGB888);
    // Tesseract splits each network step over a team of OpenMP threads that spin while they wait: no
    // faster on one picture, three times the processor time, and on a busy machine the spinning starves
    // the thread doing the work. Its threads stay off; the picture's pieces are read on threads of our own,
    // which block while they have nothing to do.
    omp_set_max_active_levels(0);
    return readLines(image, small ? 192 : 96, std::max(1, threads));
}

int loadedEngines() { return Engines::shared().loaded(); }

std::optional<QString> layout(QList<Finding> findings) {
    if (findings.isEmpty()) return std::nullopt;
    stableSort(findings);
    QString text = findings.first().string;
    for (qsizetype i = 1; i < findings.size(); ++i) {
        const Finding& previous = findings[i - 1];
        const Finding& current = findings[i];
        if (sameLine(previous, current))
            text += QStringLiteral("   ");
        else if (previous.box.y() - (current.box.y() + current.box.height()) > 0.9 * previous.box.height())
            text += QStringLiteral("\n\n");
        else
            text += QLatin1Char('\n');
        text += current.string;
    }
    // An address the recogniser split around its at sign is joined again.
    static const IcuRegex at(QStringLiteral("(\\S) ?@ ?(\\S)"));
    QString joined;
    qsizetype from = 0;
    for (const IcuRegex::Match& m : at.all(text)) {
        joined += text.mid(from, m.whole.start - from);
        joined += m.group(text, 1) + QLatin1Char('@') + m.group(text, 2);
        from = m.whole.end;
    }
    joined += text.mid(from);
    return joined;
}

std::optional<QString> readNow(const QImage& image) {
    if (image.isNull()) return std::nullopt;
    auto text = layout(recognise(image));
    if (text && text->isEmpty()) return std::nullopt;
    return text;
}

std::optional<QString> readNow(const QByteArray& bytes) {
    const auto image = decode(bytes);
    if (!image) return std::nullopt;
    return readNow(*image);
}

void read(const QByteArray& bytes, QObject* context, Done done) { readAsync(bytes, context, std::move(done)); }

void read(const QImage& image, QObject* context, Done done) { readAsync(image, context, std::move(done)); }

}  // namespace TextReader
