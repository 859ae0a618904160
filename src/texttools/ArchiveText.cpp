/*
 * Derives the wording of an archive row from the kept capture alone, and counts a proofread's
 * changes through a cache. The pencil mark at the start of the raw text decides whether a spoken
 * request is split off and whether the facts say "by voice". The counter compares only the text
 * worked on with the result, so the words of a request do not count as changes.
 */
#include "texttools/ArchiveText.h"

#include "cleanup/ProofreadPass.h"
#include "text/LocalDates.h"

namespace {

const QString pencil = QStringLiteral("✎ ");

// Blanks and line breaks at both ends.
QString trimmedLines(const QString& text) { return text.trimmed(); }

}  // namespace

namespace ArchiveText {

bool byVoice(const QString& raw) { return raw.startsWith(pencil); }

QString original(const QString& raw) {
    if (!byVoice(raw)) return raw;
    const qsizetype gap = raw.indexOf(QStringLiteral("\n\n"));
    // "✎ Fix this\n\nHelo" gives "Helo". Without a blank line the whole raw text comes back,
    // pencil included.
    return gap < 0 ? raw : raw.mid(gap + 2);
}

QString headline(const Capture& capture, ToolMode mode) {
    if (mode == ToolMode::proofread) return trimmedLines(capture.text);
    QString first = capture.text.section(u'\n', 0, 0);
    first.remove(QStringLiteral("TL;DR: "));
    return trimmedLines(first);
}

QString source(const QString& app) {
    return app == u"Parlune" ? QStringLiteral("Pasted here") : QStringLiteral("From ") + app;
}

QString fixes(int count) {
    if (count == 0) return QStringLiteral("all clear");
    return QString::number(count) + (count == 1 ? QStringLiteral(" fix") : QStringLiteral(" fixes"));
}

QString when(const QDateTime& at) { return LocalDates::abbreviated(at); }

QString facts(const Capture& capture, ToolMode mode, int fixCount) {
    QStringList parts = {when(capture.at), source(capture.app)};
    if (mode == ToolMode::proofread) parts << fixes(fixCount);
    if (byVoice(capture.raw)) parts << QStringLiteral("by voice");
    return parts.join(QStringLiteral(" · "));
}

}  // namespace ArchiveText

int FixCounts::of(const Capture& capture) {
    auto found = cache_.constFind(capture.id);
    // The id alone is not enough: a capture whose raw or result text has changed is counted again,
    // and the insert below then replaces its old entry.
    if (found != cache_.cend() && found->raw == capture.raw && found->text == capture.text) return found->count;
    const int count = Cleaner::changes(ArchiveText::original(capture.raw), capture.text);
    cache_.insert(capture.id, Entry{capture.raw, capture.text, count});
    return count;
}
