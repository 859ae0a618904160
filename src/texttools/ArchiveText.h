#pragma once
// What an archive row of the tools pages says about a kept result: its headline, when and where it was
// made, how many words the proofread changed, and whether it was asked for by voice. Event loop only.
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QUuid>

#include "core/Capture.h"
#include "texttools/ToolMode.h"

namespace ArchiveText {
// A `raw` that begins with "✎ " holds a spoken request, a blank line, then the text worked on.
bool byVoice(const QString& raw);
// The text worked on: after the first blank line of a spoken request's `raw`, else the whole `raw`.
QString original(const QString& raw);
// Crux: the first line without any "TL;DR: ", trimmed. Proofread: the whole result, trimmed.
QString headline(const Capture& capture, ToolMode mode);
// "Pasted here" for text kept under the product's own name, else "From " and the application.
QString source(const QString& app);
// "all clear", "1 fix", "n fixes".
QString fixes(int count);
// The date in the locale's abbreviated style with its short time.
QString when(const QDateTime& at);
// The fact line's pieces joined by " · ": when, source, the fix count (proofread only), "by voice".
QString facts(const Capture& capture, ToolMode mode, int fixCount);
}  // namespace ArchiveText

// The fix count of each kept proofread, worked out once per capture and kept while its texts stay the
// same, so that redrawing a long archive does not compare every text again.
class FixCounts {
public:
    int of(const Capture& capture);
    void forget(const QUuid& id) { cache_.remove(id); }
    int cached() const { return int(cache_.size()); }

private:
    struct Entry {
        QString raw;
        QString text;
        int count = 0;
    };
    QHash<QUuid, Entry> cache_;
};
