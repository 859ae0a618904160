#include "screenshots/TextReader.h"

#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <QBuffer>
#include <QImageReader>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "core/text/IcuRegex.h"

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

// Loading the English model costs more than reading a small picture, so a loaded engine is kept for the
// next read. An engine serves one thread at a time: reads at the same moment each take one of their own,
// and one is kept when they are done.
class Engines {
public:
    static Engines& shared() {
        static Engines engines;  // ends before the recogniser's own statics, which came first
        return engines;
    }

    // None when the model does not load.
    Engine take() {
        {
            std::lock_guard guard(lock_);
            if (idle_) return std::move(idle_);
        }
        auto engine = std::make_unique<tesseract::TessBaseAPI>();
        if (engine->Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0) return nullptr;
        engine->SetVariable("debug_file", "/dev/null");
        engine->SetPageSegMode(tesseract::PSM_AUTO);
        return engine;
    }

    void give(Engine engine) {
        engine->Clear();  // the picture and its results go; the model stays
        std::lock_guard guard(lock_);
        if (!idle_) idle_ = std::move(engine);
    }

private:
    std::mutex lock_;
    Engine idle_;
};

// The line boxes of one picture, read with a loaded engine.
void findLines(tesseract::TessBaseAPI& api, const QImage& image, int resolution, QList<Finding>& out) {
    api.SetImage(image.constBits(), image.width(), image.height(), 3, int(image.bytesPerLine()));
    api.SetSourceResolution(resolution);
    if (api.Recognize(nullptr) != 0) return;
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

template <typename Input>
void readAsync(Input input, QObject* context, Done done) {
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([input = std::move(input), guard, done = std::move(done)]() mutable {
        std::optional<QString> words = readNow(input);
        if (!guard) return;
        QMetaObject::invokeMethod(
            guard.data(), [done = std::move(done), words = std::move(words)]() { done(words); }, Qt::QueuedConnection);
    });
}

}  // namespace

QList<Finding> recognise(const QImage& source) {
    QList<Finding> out;
    if (source.isNull() || source.width() < 3 || source.height() < 3) return out;
    // Screen text is small for the recogniser: reading it at twice the size finds far more of it.
    const bool small = source.width() * source.height() < 1200 * 1000;
    const QImage image =
        (small ? source.scaled(source.size() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation) : source)
            .convertToFormat(QImage::Format_RGB888);
    // Tesseract splits each network step over a team of OpenMP threads that spin while they wait: no
    // faster on one picture, three times the processor time, and on a busy machine the spinning starves
    // the thread doing the work, so that reads crawl. One thread does it all here.
    omp_set_max_active_levels(0);
    Engine api = Engines::shared().take();
    if (!api) return out;
    findLines(*api, image, small ? 192 : 96, out);
    Engines::shared().give(std::move(api));
    return out;
}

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
