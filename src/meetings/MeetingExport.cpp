/*
 * Turns a stored meeting into text or a document without changing the meeting. markdown, plain and
 * rich each lay out the same parts in the same order: title, date, breakdown, summary, the three
 * lists and, on request, the transcript. They share dateLine, breakdownLine and clock, so dates,
 * counts and times read alike in each form. pdf prints what rich builds, so a change to rich's
 * layout changes the PDF too.
 */
#include "meetings/MeetingExport.h"

#include <QColor>
#include <QFile>
#include <QFontDatabase>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <cmath>

#include "text/LocalDates.h"

namespace {

// Compares the label stored in the segment ("You", "Them"), not the name shown for it. Words are
// what lies between spaces, and a run of several spaces adds no empty words.
int wordsOf(const Meeting& m, const QString& speaker) {
    int count = 0;
    for (const Segment& s : m.segments)
        if (s.speaker == speaker) count += int(s.text.split(QLatin1Char(' '), Qt::SkipEmptyParts).size());
    return count;
}

QString plural(int n, const char* word) {
    return QString::number(n) + QLatin1Char(' ') + QLatin1String(word) + (n == 1 ? QString() : QStringLiteral("s"));
}

QString bulleted(const QStringList& items, const QString& mark) {
    QStringList lines;
    for (const QString& item : items) lines << mark + item;
    return lines.join(QLatin1Char('\n'));
}

// A family that is not installed gives the system's general font. Callers pass an empty family to
// ask for that font on purpose, as rich does for body text.
QFont fontOf(const char* family, double points, bool bold) {
    QFont font = QFontDatabase::families().contains(QLatin1String(family))
                     ? QFont(QLatin1String(family))
                     : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

}  // namespace

namespace MeetingNotes {

// The fraction goes first, so the units are worked out from whole seconds: 3725.8 becomes 3725,
// which is 1 hour, 125 seconds over, and so "1:02:05". From an hour on the minutes are padded to
// two digits; below it they are not.
QString clock(double seconds) {
    const auto whole = qint64(seconds);
    if (whole < 3600) return QString::asprintf("%lld:%02lld", whole / 60, whole % 60);
    return QString::asprintf("%lld:%02lld:%02lld", whole / 3600, whole % 3600 / 60, whole % 60);
}

Breakdown breakdown(const Meeting& meeting) {
    const int you = wordsOf(meeting, QStringLiteral("You"));
    const int words = you + wordsOf(meeting, QStringLiteral("Them"));
    // With no words on either side the share is 0, which avoids dividing zero by zero.
    return Breakdown{words, words > 0 ? double(you) / double(words) : 0.0};
}

QString breakdownLine(const Meeting& m) {
    const int you = wordsOf(m, QStringLiteral("You"));
    const int total = you + wordsOf(m, QStringLiteral("Them"));
    // Rounded to the nearest minute but never below 1: 20 seconds rounds to 0 and is shown as 1,
    // and 100 seconds is shown as 2.
    const int minutes = std::max(1, int(std::round(m.seconds / 60.0)));
    QString line =
        QString::number(minutes) + QStringLiteral(" min · ") + QString::number(total) + QStringLiteral(" words");
    // The shares are left out when nobody spoke, as there is nothing to divide by, and for an
    // imported meeting.
    if (total > 0 && !m.imported.value_or(false)) {
        // Only the user's share is rounded; the other is what remains of 100, so the two add up.
        // One word of three gives 33% and 67%, and rounding each separately could miss 100, as
        // with 12.5 and 87.5.
        const int share = int(std::round(double(you) / double(total) * 100.0));
        // Joined, not substituted: a name may hold "%1" itself.
        line += QStringLiteral(" · You ") + QString::number(share) + QStringLiteral("% / ") +
                m.who(QStringLiteral("Them")) + QLatin1Char(' ') + QString::number(100 - share) + QLatin1Char('%');
    }
    line += QStringLiteral(" · ") + plural(int(m.decisions.size()), "decision");
    line += QStringLiteral(" · ") + plural(int(m.actions.size()), "action");
    return line;
}

QString dateLine(const Meeting& m) {
    return LocalDates::longDay(m.start.toLocalTime().date()) + QStringLiteral(", ") + LocalDates::time(m.start);
}

QString markdown(const Meeting& m, bool transcript) {
    QString out = QStringLiteral("# ") + m.title + QLatin1Char('\n') + dateLine(m);
    if (!m.app.isEmpty()) out += QStringLiteral(" · ") + m.app;
    out += QStringLiteral("\n\n## Breakdown\n") + breakdownLine(m) + QStringLiteral("\n\n");
    // An empty part is left out together with its heading, so a meeting without notes shows only
    // the title, date and breakdown, and the transcript if asked for.
    if (!m.summary.isEmpty()) out += QStringLiteral("## Summary\n") + m.summary + QStringLiteral("\n\n");
    if (!m.keyPoints.isEmpty())
        out +=
            QStringLiteral("### Key points\n") + bulleted(m.keyPoints, QStringLiteral("- ")) + QStringLiteral("\n\n");
    if (!m.decisions.isEmpty())
        out += QStringLiteral("### Decisions\n") + bulleted(m.decisions, QStringLiteral("- ")) + QStringLiteral("\n\n");
    if (!m.actions.isEmpty())
        out += QStringLiteral("### Actions\n") + bulleted(m.actions, QStringLiteral("- [ ] ")) + QStringLiteral("\n\n");
    if (transcript) {
        QStringList entries;
        // The three values go to one arg call, which fills the places in a single pass, so a "%1"
        // inside a name or a spoken line stays as it is. Chained calls would replace it.
        for (const Segment& s : m.segments)
            entries << QStringLiteral("**%1** (%2): %3").arg(m.who(s.speaker), clock(s.start), s.text);
        // Markdown runs neighbouring lines together into one paragraph, so a blank line keeps the
        // entries apart. plain needs only a single line break.
        out += QStringLiteral("## Transcript\n") + entries.join(QStringLiteral("\n\n"));
    }
    return out;
}

QString plain(const Meeting& m, bool transcript) {
    QString out = m.title + QLatin1Char('\n') + dateLine(m) + QStringLiteral("\n\n");
    out += QStringLiteral("BREAKDOWN\n") + breakdownLine(m) + QStringLiteral("\n\n");
    if (!m.summary.isEmpty()) out += QStringLiteral("SUMMARY\n") + m.summary + QStringLiteral("\n\n");
    if (!m.keyPoints.isEmpty())
        out += QStringLiteral("Key points\n") + bulleted(m.keyPoints, QStringLiteral("• ")) + QStringLiteral("\n\n");
    if (!m.decisions.isEmpty())
        out += QStringLiteral("Decisions\n") + bulleted(m.decisions, QStringLiteral("• ")) + QStringLiteral("\n\n");
    if (!m.actions.isEmpty())
        out += QStringLiteral("Actions\n") + bulleted(m.actions, QStringLiteral("☐ ")) + QStringLiteral("\n\n");
    if (transcript) {
        QStringList lines;
        for (const Segment& s : m.segments)
            lines << QStringLiteral("%1 (%2): %3").arg(m.who(s.speaker), clock(s.start), s.text);
        out += QStringLiteral("TRANSCRIPT\n") + lines.join(QLatin1Char('\n'));
    }
    return out;
}

std::unique_ptr<QTextDocument> rich(const Meeting& m, bool transcript) {
    auto document = std::make_unique<QTextDocument>();
    QTextCursor cursor(document.get());
    QTextBlockFormat paragraph;
    paragraph.setBottomMargin(6);
    // A new document already holds one empty block, which insertBlock never touches, so the first
    // paragraph gets its spacing here.
    cursor.setBlockFormat(paragraph);
    const QFont title = fontOf("Georgia", 24, false);
    const QFont heading = fontOf("Georgia", 15, true);
    const QFont listHeading = fontOf("", 12, true);
    const QFont body = fontOf("", 11.5, false);
    const QColor black(Qt::black);
    const QColor darkGrey(85, 85, 85);
    // Writes at the cursor and starts a new paragraph at each line break in the text. A trailing
    // break therefore leaves the cursor in a fresh paragraph for the next call, and two of them
    // leave an empty paragraph between. Leaving out a caller's final break would put the next
    // heading on the same line.
    const auto run = [&](const QString& text, const QFont& font, const QColor& colour) {
        QTextCharFormat format;
        format.setFont(font);
        format.setForeground(colour);
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0) cursor.insertBlock(paragraph, format);
            cursor.insertText(lines[i], format);
        }
    };
    run(m.title + QLatin1Char('\n'), title, black);
    run(dateLine(m) + (m.app.isEmpty() ? QString() : QStringLiteral(" · ") + m.app) + QStringLiteral("\n\n"), body,
        darkGrey);
    run(QStringLiteral("Breakdown\n"), heading, black);
    run(breakdownLine(m) + QStringLiteral("\n\n"), body, black);
    if (!m.summary.isEmpty()) {
        run(QStringLiteral("Summary\n"), heading, black);
        run(m.summary + QStringLiteral("\n\n"), body, black);
    }
    // Holds pointers into the meeting's own lists, so nothing is copied; they are used only within
    // this function, while the meeting is alive. The marks are UTF-8 bytes and must be read with
    // fromUtf8.
    const std::pair<const char*, std::pair<const QStringList*, const char*>> lists[] = {
        {"Key points", {&m.keyPoints, "•"}}, {"Decisions", {&m.decisions, "✓"}}, {"Actions", {&m.actions, "☐"}}};
    for (const auto& [name, list] : lists) {
        if (list.first->isEmpty()) continue;
        run(QString::fromUtf8(name) + QLatin1Char('\n'), listHeading, black);
        for (const QString& item : *list.first)
            run(QString::fromUtf8(list.second) + QStringLiteral("  ") + item + QLatin1Char('\n'), body, black);
        run(QStringLiteral("\n"), body, black);
    }
    if (transcript && !m.segments.isEmpty()) {
        run(QStringLiteral("Transcript\n"), heading, black);
        for (const Segment& s : m.segments)
            run(QStringLiteral("%1 (%2): %3\n").arg(m.who(s.speaker), clock(s.start), s.text), body, black);
    }
    return document;
}

bool pdf(const Meeting& meeting, bool transcript, const QString& path, QString& error) {
    {
        // The writer itself says nothing when its file cannot be made: find out first.
        QFile probe(path);
        // Opening for writing creates the file or empties an existing one, so from here on any
        // earlier content at the path is gone. The probe closes at the end of its block, before
        // the writer opens the same path.
        if (!probe.open(QIODevice::WriteOnly)) {
            error = QStringLiteral("The file couldn't be saved: ") + probe.errorString();
            return false;
        }
    }
    QPdfWriter writer(path);
    writer.setResolution(72);  // one unit a point
    writer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(56, 50, 56, 50), QPageLayout::Point));
    std::unique_ptr<QTextDocument> document = rich(meeting, transcript);
    document->setDocumentMargin(0);
    document->print(&writer);
    // The probe left the file empty, so a size of 0 after printing means that nothing was written.
    if (QFile(path).size() == 0) {
        error = QStringLiteral("The file couldn't be saved.");
        return false;
    }
    return true;
}

}  // namespace MeetingNotes
