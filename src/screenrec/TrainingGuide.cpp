/*
 * Makes a step-by-step guide from a finished recording, and also exports and trims recordings.
 * makeNow() transcribes the narration, groups the spoken lines into steps, asks the local model
 * for titles, takes a picture for each step from the movie and stores the result in one update.
 * Without speech or an answer from the model, plain rules still give steps and titles. The text,
 * HTML and Markdown renderers work from a record passed to them, and the export writes the last
 * two beside copies of the movie and pictures. Trimming replaces the movie and shifts the steps to
 * match.
 */
#include "screenrec/TrainingGuide.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/Files.h"
#include "core/Log.h"
#include "core/Uuid.h"
#include "core/Workers.h"
#include "meetings/MeetingNotes.h"
#include "model/LocalModel.h"
#include "screenrec/MovieFile.h"
#include "screenrec/RecordingStore.h"

namespace TrainingGuide {

namespace {
// Assumed speaking pace, from which chunk() estimates when each sentence inside a transcribed line
// starts and ends.
constexpr double secondsPerWord = 0.4;
// Seconds of silence after the estimated end of a sentence beyond which the next one opens a new
// step.
constexpr double newStepPause = 2.5;
// A step with more words than this takes no further sentence. It can still end up longer, because
// a sentence is never split.
constexpr int stepWordLimit = 21;
// From this many words on, a step closes at an end mark; a shorter one, such as "Okay.", runs on
// into the next sentence.
constexpr int sentenceEndWords = 5;
constexpr int mostSteps = 25;
constexpr int titleWords = 8;
// Seconds after the start of a step at which its picture is taken.
constexpr double pictureDelay = 0.8;
constexpr double frameTolerance = 0.5;
constexpr int largestPicture = 1600;
constexpr int jpegQuality = 82;

QStringList wordsOf(const QString& text) {
    QStringList words;
    QString current;
    for (const QChar c : text) {
        if (c.isSpace()) {
            if (!current.isEmpty()) words.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.isEmpty()) words.append(current);
    return words;
}

// Counts characters as a reader sees them: a letter with a combining accent, or an emoji made of
// several code units, counts once.
qsizetype characters(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0) ++count;
    return count;
}

bool endsSentence(const QString& text) {
    return !text.isEmpty() &&
           (text.endsWith(QLatin1Char('.')) || text.endsWith(QLatin1Char('?')) || text.endsWith(QLatin1Char('!')));
}

// Cuts at the sentence boundaries Qt finds. Blank text comes back unchanged as the only item, so
// the result is never empty.
QStringList sentencesOf(const QString& text) {
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Sentence, text);
    qsizetype from = 0;
    for (qsizetype to = finder.toNextBoundary(); to > 0; to = finder.toNextBoundary()) {
        const QString s = text.mid(from, to - from).trimmed();
        if (!s.isEmpty()) out.append(s);
        from = to;
    }
    if (out.isEmpty()) out.append(text);
    return out;
}

// Horizontal white space, and whatever other characters the caller names, off both ends.
QString trimEnds(const QString& text, const QString& extra = QString()) {
    auto strip = [&](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t') || extra.contains(c); };
    qsizetype a = 0, b = text.size();
    while (a < b && strip(text[a])) ++a;
    while (b > a && strip(text[b - 1])) --b;
    return text.mid(a, b - a);
}

GuideStep newStep(double at, const QString& title, const QString& text) {
    return GuideStep{Uuid::make(), at, title, text, std::nullopt};
}

// The ampersand must go first, or the ones added by the later replacements would be escaped again.
// Double quotes are covered because html() also puts text inside attributes.
QString escapeHtml(QString text) {
    text.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    text.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    text.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    text.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    return text;
}

// The shortest decimal that reads back as the same number, with ".0" after a whole one.
QString decimal(double value) {
    char buffer[64];
    // to_chars takes no account of the locale, so the decimal sign is a point everywhere, as the
    // script in html() needs.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = ec == std::errc() ? QString::fromLatin1(buffer, int(end - buffer)) : QStringLiteral("0");
    // A number written with an exponent gets no ".0", since it would no longer read as a number.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && std::isfinite(value))
        text += QStringLiteral(".0");
    return text;
}

QString stepsCount(qsizetype n) { return QString::number(n); }
}  // namespace

// readTitles() relies on this form, a TITLE: line and lines that begin with a number and a dot.
// Change the two together.
const QString titlesSystem = QStringLiteral(
    "You turn the narration of a screen recording into a training guide. Reply with plain lines only. First "
    "line: TITLE: a 3 to 7 word title for the whole guide. Then one line per numbered chunk, in order, "
    "starting with its number, giving a short instruction title of 3 to 8 words in plain English, starting "
    "with a verb where it fits (for example: 2. Open the Billing page). Use only what was said. No other text.");

// Works in three passes: lines are split into sentences with estimated times, sentences are
// gathered into steps, and neighbouring steps are merged while there are too many. Titles come
// last, so that they fit the merged text.
QList<GuideStep> chunk(const QList<Segment>& input, double duration) {
    QList<GuideStep> steps;
    if (input.isEmpty()) {
        // Without speech there is one blank step for every full ten seconds, at least 1 and at
        // most 12. A movie of 45 s gets 4, at 0, 11.25, 22.5 and 33.75 s.
        const int n = std::clamp(int(std::isfinite(duration) ? std::max(0.0, duration) / 10 : 0), 1, 12);
        for (int k = 0; k < n; ++k)
            steps.append(newStep(duration * k / n, QStringLiteral("Step ") + QString::number(k + 1), QString()));
        return steps;
    }
    QList<Segment> lines = input;
    // Stable, so lines with the same start keep the order they came in.
    std::stable_sort(lines.begin(), lines.end(), [](const Segment& a, const Segment& b) { return a.start < b.start; });

    QList<Segment> sentences;
    for (const Segment& line : lines) {
        // Only the line's start is known; later sentences are placed by word count. In a line at
        // 10 s whose first sentence has 5 words, the second is put at 12 s.
        double at = line.start;
        for (const QString& s : sentencesOf(line.text)) {
            sentences.append({Uuid::make(), line.speaker, at, s});
            at += secondsPerWord * wordsOf(s).size();
        }
    }

    std::optional<QString> current;
    double currentStart = 0, estimatedEnd = 0;
    for (const Segment& s : sentences) {
        const qsizetype w = wordsOf(s.text).size();
        if (!current) {
            current = s.text;
            currentStart = s.start;
        } else {
            const qsizetype have = wordsOf(*current).size();
            // Decides on the step as it stands before the new sentence is added. With an estimated
            // end at 12 s, a sentence at 14.4 s may still join, while one at 14.6 s opens a new
            // step. Without an end mark or a pause, a step of 21 words takes one more sentence,
            // and one of 22 does not.
            const bool close = s.start > estimatedEnd + newStepPause || have > stepWordLimit ||
                               (have >= sentenceEndWords && endsSentence(*current));
            if (close) {
                steps.append(newStep(currentStart, QString(), *current));
                current = s.text;
                currentStart = s.start;
            } else {
                *current += QLatin1Char(' ') + s.text;
            }
        }
        // Moves on with every sentence, whether it joined a step or opened one, so a pause is
        // measured from the latest words.
        estimatedEnd = s.start + secondsPerWord * w;
    }
    // The loop stores a step only when the next one opens, so the last is still to be added.
    if (current) steps.append(newStep(currentStart, QString(), *current));

    // Each round joins the two neighbours with the fewest characters between them, the earlier
    // pair on a tie. The joined step keeps the first one's id and time. 27 steps take two rounds.
    while (steps.size() > mostSteps) {
        qsizetype best = 0, bestSize = -1;
        for (qsizetype i = 0; i + 1 < steps.size(); ++i) {
            const qsizetype size = characters(steps[i].text) + characters(steps[i + 1].text);
            if (bestSize < 0 || size < bestSize) best = i, bestSize = size;
        }
        steps[best].text += QLatin1Char(' ') + steps[best + 1].text;
        steps.removeAt(best + 1);
    }
    for (GuideStep& s : steps) s.title = fallbackTitle(s.text);
    return steps;
}

// Takes the text up to the first end mark that follows other characters, and at most eight words
// of it, with an ellipsis if some were cut. "...Open the file. Then save it" gives "Open the
// file". Text made only of end marks is used as it is.
QString fallbackTitle(const QString& text) {
    QString first;
    QString piece;
    for (const QChar c : text) {
        if (c == QLatin1Char('.') || c == QLatin1Char('?') || c == QLatin1Char('!')) {
            if (!piece.isEmpty()) break;
        } else {
            piece += c;
        }
    }
    first = piece.isEmpty() ? text : piece;
    const QStringList words = wordsOf(first);
    QString title = words.mid(0, titleWords).join(QLatin1Char(' '));
    if (words.size() > titleWords) title += QChar(0x2026);
    return trimEnds(title);
}

// Numbered from 1; readTitles() uses the numbers in the reply to find the step each title belongs
// to.
QString titlesMessage(const QStringList& texts) {
    QStringList lines;
    for (qsizetype k = 0; k < texts.size(); ++k) lines.append(QString::number(k + 1) + QStringLiteral(". ") + texts[k]);
    return lines.join(QLatin1Char('\n'));
}

// Always returns `count` step titles. Those the reply left out stay empty, and makeNow() then
// keeps its own title for that step. If a number comes twice, the later line wins; lines with no
// number, or one out of range, are passed over.
Titles readTitles(const QString& reply, int count) {
    Titles out;
    for (int i = 0; i < count; ++i) out.steps.append(QString());
    const QString emDash = QString(QChar(0x2014));
    for (const QString& raw : reply.split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts)) {
        // Models often decorate their lines: "**2. Open the Billing page**" becomes "2. Open the
        // Billing page" here.
        const QString line = trimEnds(raw, QStringLiteral("*#-_ "));
        if (line.isEmpty()) continue;
        // Matches in upper or lower case. Without a colon the title is set to empty, and a later
        // such line replaces an earlier one.
        if (line.toUpper().startsWith(QLatin1String("TITLE"))) {
            const qsizetype colon = line.indexOf(QLatin1Char(':'));
            out.title = colon < 0 ? QString() : trimEnds(line.mid(colon + 1), QStringLiteral("\"*"));
            continue;
        }
        // Dots before the number leave empty pieces, which do not count: ".1. Lead dot" names step 1.
        qsizetype from = 0;
        while (from < line.size() && line.at(from) == QLatin1Char('.')) ++from;
        // Only the first dot after the leading ones divides the line, so "2. Open version 1.5"
        // keeps "Open version 1.5" as its title.
        const qsizetype dot = line.indexOf(QLatin1Char('.'), from);
        if (dot < 0 || dot + 1 >= line.size()) continue;  // no second piece
        const QString number = trimEnds(line.mid(from, dot - from));
        static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
        if (!whole.match(number).hasMatch()) continue;
        bool ok = false;
        const long long k = number.toLongLong(&ok);
        // `ok` is false for a number too long for 64 bits, and the range check makes the cast to
        // int below exact.
        if (!ok || k < 1 || k > count) continue;
        QString title = trimEnds(line.mid(dot + 1), QStringLiteral("\"*"));
        title.replace(emDash, QStringLiteral(","));
        out.steps[int(k - 1)] = title;
    }
    out.title.replace(emDash, QStringLiteral(","));
    return out;
}

// None means the model gave no reply; makeNow() then keeps the fallback titles.
std::optional<Titles> titles(const QStringList& texts) {
    const int n = int(texts.size());
    const std::optional<QString> reply = LocalModel::chat(titlesSystem, titlesMessage(texts), n * 20 + 40, 0.1);
    if (!reply) return std::nullopt;
    // The reply repeats what the user said: the log keeps only its size.
    slog(QStringLiteral("screen rec titles reply: %1 characters").arg(reply->size()));
    return readTitles(*reply, n);
}

// Failure is not returned: makeNow() checks afterwards whether the file exists.
void extractVoice(const QString& movie, const QString& out) {
    QString error;
    if (!MovieFile::extractFirstAudio(movie, out, error)) {
        // A movie without sound is an ordinary case and is not logged. The text must equal the
        // message MovieFile gives for it.
        if (error != QLatin1String("the movie has no audio track"))
            slog(QStringLiteral("screen rec: voice export failed: ") + error);
    }
}

// Copies the record before the worker starts, because the store's list changes on the event loop's
// thread. An unknown id does nothing.
void make(const QUuid& id) {
    const std::optional<ScreenRecording> found = RecordingStore::shared().get(id);
    if (!found) return;
    Workers::start([recording = *found] { makeNow(recording); });
}

// Takes as long as the transcription and the model do, so make() runs it on a worker. Results are
// gathered in local variables and stored by a single update at the end, so the index never shows a
// half-made guide.
void makeNow(const ScreenRecording& r) {
    RecordingStore& store = RecordingStore::shared();
    // A new recording already has this status from the recorder; it matters when a guide is made
    // again.
    store.update(r.id, [](ScreenRecording& x) { x.status = RecordingStatus::making; });
    const std::optional<QString> movie = RecordingStore::fileOf(r, r.video);
    QString error;
    // Each step needs the one before it, so a file name that is not plain, a length that cannot be
    // read and a movie that does not open all end in the one check below.
    const std::optional<double> length = movie ? MovieFile::duration(*movie, &error) : std::nullopt;
    std::unique_ptr<MovieFile::Frames> frames = length ? MovieFile::Frames::open(*movie, error) : nullptr;
    if (!frames) {
        // A movie that does not open has no guide to give: one blank step would only hide that.
        slog(QStringLiteral("screen rec guide: the movie won't open: ") + error);
        store.update(r.id, [](ScreenRecording& x) { x.status = RecordingStatus::failed; });
        return;
    }
    // A movie that reports no length falls back on the time the recorder counted.
    const double duration = *length > 0 ? *length : r.seconds;

    QList<Segment> lines;
    if (r.narration) {
        if (const auto voice = RecordingStore::fileOf(r, *r.narration)) {
            // The recorder only names this file. It is taken from the movie here the first time,
            // and again after trim() has removed it; otherwise the existing one is used.
            if (!QFileInfo::exists(*voice)) extractVoice(*movie, *voice);
            if (QFileInfo::exists(*voice)) lines = MeetingNotes::transcribeSegments(*voice, QStringLiteral("You"));
        }
    }

    // With no lines this gives blank steps spaced over the movie, so a silent recording still gets
    // its pictures.
    QList<GuideStep> steps = chunk(lines, duration);
    QStringList said;
    for (const Segment& line : lines) said.append(line.text);
    const QString transcript = said.join(QLatin1Char(' '));

    std::optional<QString> guideTitle;
    if (!lines.isEmpty()) {
        QStringList texts;
        for (const GuideStep& s : steps) texts.append(s.text);
        // On no answer, the titles from chunk() stay and the recording keeps its own title.
        if (const std::optional<Titles> answer = titles(texts)) {
            guideTitle = answer->title;
            for (qsizetype i = 0; i < steps.size() && i < answer->steps.size(); ++i)
                if (!answer->steps[i].isEmpty()) steps[i].title = answer->steps[i];
        }
    }

    int pictures = 0;
    // fileOf() gave a path above, which it does only when the folder name is plain, so this cannot
    // be none.
    const QString folder = *RecordingStore::folderOf(r);
    for (qsizetype p = 0; p < steps.size(); ++p) {
        // Kept between the movie's start and 0.1 s before its end, so that there is a frame to
        // find. In a movie of 60 s, a step at 59.6 would ask for 60.4 and gets 59.9.
        const double t = std::min(std::max(duration - 0.1, 0.0), std::max(steps[p].at + pictureDelay, 0.0));
        const QImage frame = frames->at(t, frameTolerance, QSize(largestPicture, largestPicture));
        // A picture that cannot be read, encoded or written leaves its step without one, and the
        // others go on.
        if (frame.isNull()) continue;
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        if (!frame.save(&buffer, "JPEG", jpegQuality) || jpeg.isEmpty()) continue;
        // Numbered by position from 1, so making the guide again writes over the picture with the
        // same number.
        const QString name = QString::asprintf("step-%02d.jpg", int(p + 1));
        if (!Files::writeAtomic(QDir(folder).filePath(name), jpeg)) continue;
        steps[p].image = name;
        ++pictures;
    }

    // Taken now because the steps move into the closure below.
    const qsizetype stepCount = steps.size();
    // Changes only the fields the guide owns, so what else was altered in the record meanwhile is
    // kept.
    store.update(r.id, [steps = std::move(steps), transcript, length, guideTitle](ScreenRecording& x) {
        x.steps = steps;
        x.transcript = transcript;
        x.status = RecordingStatus::done;
        if (*length > 0) x.seconds = *length;
        // Tests the record as it is now and not the copy made at the start, so a title the user
        // gave while the guide was being made survives.
        if (guideTitle && !guideTitle->isEmpty() && x.hasDefaultTitle()) x.title = *guideTitle;
    });
    slog(QStringLiteral("screen rec guide: %1 lines -> %2 steps, %3 pictures")
             .arg(lines.size())
             .arg(stepCount)
             .arg(pictures));
}

// A step without narration gets only its heading line.
QString plain(const ScreenRecording& r) {
    QString out = r.title + QStringLiteral("\n\n");
    for (qsizetype i = 0; i < r.steps.size(); ++i) {
        const GuideStep& s = r.steps[i];
        out += QString::number(i + 1) + QStringLiteral(". ") + s.title + QStringLiteral(" (") +
               ScreenRecording::time(s.at) + QStringLiteral(")\n");
        if (!s.text.isEmpty()) out += QStringLiteral("   ") + s.text + QLatin1Char('\n');
    }
    return out;
}

// Pictures are embedded in the page, so it needs no image files beside it. The movie is only
// referred to by the name in `video`; without one, the player and the "play from here" links are
// left out.
QString html(const ScreenRecording& r, const std::optional<QString>& video) {
    // Begins by closing the page's title and ends by opening its heading, so it must stand between
    // the two uses of `title`.
    static const QString style =
        QStringList{
            QStringLiteral("</title><style>"),
            QStringLiteral(
                ":root{--bg:#f7f6f3;--card:#fff;--fg:#1d2423;--muted:#5d6866;--accent:#0f6b66;--line:#e3e0d8}"),
            QStringLiteral(
                "@media (prefers-color-scheme:dark){:root{--bg:#121615;--card:#1f2524;--fg:#e8eeec;--muted:#9aa8a5;"
                "--accent:#5cc2b5;--line:#2e3634}}"),
            QStringLiteral(
                "body{margin:0;background:var(--bg);color:var(--fg);font:16px/1.6 -apple-system,system-ui,sans-serif}"),
            QStringLiteral("main{max-width:860px;margin:0 auto;padding:32px 16px 64px}h1{font:600 34px/1.15 "
                           "Georgia,serif;margin:0 0 4px}"),
            QStringLiteral(
                ".meta{color:var(--muted);margin-bottom:24px}video{width:100%;border-radius:12px;background:#000;"
                "margin-bottom:28px}"),
            QStringLiteral(
                "section{background:var(--card);border:1px solid var(--line);border-radius:14px;padding:18px "
                "20px;margin:0 0 16px}"),
            QStringLiteral("h2{font-size:19px;margin:0 0 12px;display:flex;gap:10px;align-items:center}"),
            QStringLiteral(
                "h2 span{background:var(--accent);color:var(--bg);border-radius:99px;min-width:28px;height:28px;"
                "display:inline-grid;place-items:center;font-size:14px}"),
            QStringLiteral("img{width:100%;border-radius:8px;border:1px solid var(--line)}p{margin:12px 0 "
                           "6px}small{color:var(--muted)}a{color:var(--accent)}"),
            QStringLiteral("</style></head><body><main><h1>")}
            .join(QLatin1Char('\n'));
    const QString title = escapeHtml(r.title);
    QString out = QStringLiteral(
                      "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
                      "content=\"width=device-width, initial-scale=1\">\n<title>") +
                  title + style + title + QStringLiteral("</h1>\n<div class=\"meta\">") + stepsCount(r.steps.size()) +
                  QStringLiteral(" steps \u00b7 ") + ScreenRecording::time(r.seconds) +
                  QStringLiteral(" video \u00b7 made with Parlune</div>\n");
    if (video) out += QStringLiteral("<video controls src=\"") + escapeHtml(*video) + QStringLiteral("\"></video>");
    out += QLatin1Char('\n');
    for (qsizetype i = 0; i < r.steps.size(); ++i) {
        const GuideStep& s = r.steps[i];
        const QString k = QString::number(i + 1);
        out += QStringLiteral("<section><h2><span>") + k + QStringLiteral("</span>") + escapeHtml(s.title) +
               QStringLiteral("</h2>");
        if (s.image) {
            // A picture whose name is not plain, or whose file cannot be read, is left out, and
            // the step keeps its text.
            const std::optional<QString> path = RecordingStore::fileOf(r, *s.image);
            const std::optional<QByteArray> picture = path ? Files::read(*path) : std::nullopt;
            if (picture)
                out += QStringLiteral("<img src=\"data:image/jpeg;base64,") + QString::fromLatin1(picture->toBase64()) +
                       QStringLiteral("\" alt=\"Step ") + k + QStringLiteral("\">");
        }
        out +=
            QStringLiteral("<p>") + escapeHtml(s.text) + QStringLiteral("</p><small>At ") + ScreenRecording::time(s.at);
        if (video)
            out += QStringLiteral(" <a href=\"#\" onclick=\"var v=document.querySelector('video');v.currentTime=") +
                   decimal(s.at) + QStringLiteral(";v.play();return false\">play from here</a>");
        out += QStringLiteral("</small></section>\n");
    }
    out += QStringLiteral("</main></body></html>");
    return out;
}

// Pictures are linked and not embedded as in html(), so `images` must be a path that holds as seen
// from the place where the text is saved.
QString markdown(const ScreenRecording& r, const QString& images) {
    QString out = QStringLiteral("# ") + r.title + QStringLiteral("\n\n_Recorded ") +
                  ScreenRecording::dateText(r.start) + QStringLiteral(" \u00b7 ") + ScreenRecording::time(r.seconds) +
                  QStringLiteral(" long_\n\n");
    for (qsizetype i = 0; i < r.steps.size(); ++i) {
        const GuideStep& s = r.steps[i];
        const QString k = QString::number(i + 1);
        out += QStringLiteral("## ") + k + QStringLiteral(". ") + s.title + QStringLiteral("\n\n");
        if (s.image)
            out += QStringLiteral("![Step ") + k + QStringLiteral("](") + images + QLatin1Char('/') + *s.image +
                   QStringLiteral(")\n\n");
        if (!s.text.isEmpty()) out += s.text + QStringLiteral("\n\n");
        out += QStringLiteral("_At ") + ScreenRecording::time(s.at) + QStringLiteral(" in the video._\n\n");
    }
    return out;
}

// Replaces whatever stands at `folder`: the old contents go to the trash first, and if that fails
// nothing is written. A picture or movie that cannot be copied does not fail the export; the
// folders and the two guide files do.
bool exportTo(const ScreenRecording& r, const QString& folder, QString& error) {
    if (QFileInfo::exists(folder) && !QFile::moveToTrash(folder)) {
        error = QStringLiteral("Couldn't move the old %1 to the Bin.").arg(QFileInfo(folder).fileName());
        return false;
    }
    const QDir out(folder);
    if (!QDir().mkpath(out.filePath(QStringLiteral("images")))) {
        error = QStringLiteral("Couldn't create the folder %1.").arg(folder);
        return false;
    }
    for (const GuideStep& s : r.steps) {
        if (!s.image) continue;
        // A name that is not plain is copied neither from nor to anywhere else.
        const std::optional<QString> from = RecordingStore::fileOf(r, *s.image);
        if (from) QFile::copy(*from, out.filePath(QStringLiteral("images/") + *s.image));
    }
    // Copied under a fixed name, whatever the record calls it, because the page written below
    // refers to that name.
    if (const std::optional<QString> movie = RecordingStore::fileOf(r, r.video))
        QFile::copy(*movie, out.filePath(QStringLiteral("video.mov")));
    if (!Files::writeAtomic(out.filePath(QStringLiteral("guide.html")),
                            html(r, QStringLiteral("video.mov")).toUtf8()) ||
        !Files::writeAtomic(out.filePath(QStringLiteral("guide.md")), markdown(r, QStringLiteral("images")).toUtf8())) {
        error = QStringLiteral("Couldn't write the guide in %1.").arg(folder);
        return false;
    }
    slog(QStringLiteral("screen rec: exported guide (%1 steps)").arg(r.steps.size()));
    return true;
}

// Writes the span to a new file and then puts it in the movie's place, so a failure before that
// point leaves the recording as it was. The record changes only once the new movie is in place.
void trim(const ScreenRecording& r, double start, double end) {
    const std::optional<QString> movie = RecordingStore::fileOf(r, r.video);
    if (!movie) return;
    // Lies beside the movie so that the rename stays within one file system.
    const QString temporary =
        QDir(*RecordingStore::folderOf(r))
            .filePath(QStringLiteral("trimmed-") + Uuid::text(Uuid::make()).left(6) + QStringLiteral(".mov"));
    QString error;
    const std::optional<MovieFile::Trimmed> cut = MovieFile::copySpan(*movie, temporary, start, end, error);
    if (!cut) {
        slog(QStringLiteral("screen rec trim failed: ") + error);
        return;
    }
    // QFile::rename() refuses to replace an existing file; this call puts the new movie over the
    // old one in a single step.
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(*movie).constData()) != 0) {
        slog(QStringLiteral("screen rec trim failed: couldn't put the trimmed movie in place"));
        QFile::remove(temporary);
        return;
    }
    // The narration must tell of the same moments as the movie: it is taken again from the trimmed movie
    // when the guide is made again.
    if (r.narration)
        if (const auto voice = RecordingStore::fileOf(r, *r.narration)) QFile::remove(*voice);
    // The copy begins at the key frame at or before the asked start: the steps move by what was cut.
    const double cutStart = cut->start;
    // The numbers are captured by value because an update asked for on another thread is queued
    // and may run after trim() has returned.
    RecordingStore::shared().update(r.id, [start, end, cutStart](ScreenRecording& x) {
        QList<GuideStep> kept;
        for (GuideStep s : x.steps) {
            // With start 10, end 40 and a cut that began at 8, a step at 9.6 is kept and moves to
            // 1.6, one at 9.4 is dropped, and the new length is 32. A step that falls before the
            // cut is set to 0.
            if (s.at < start - 0.5 || s.at > end) continue;
            s.at = std::max(0.0, s.at - cutStart);
            kept.append(s);
        }
        x.steps = kept;
        x.seconds = end - cutStart;
    });
    slog(QStringLiteral("screen rec: trimmed to %1-%2s").arg((long long)start).arg((long long)end));
}

}  // namespace TrainingGuide
