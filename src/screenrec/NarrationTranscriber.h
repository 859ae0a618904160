#pragma once
// The narration of a recording as timed transcript lines: the file is recognised phrase by phrase with
// the user's learned words, and each phrase starts where the recogniser first heard speech in it.
#include <QList>
#include <QString>

#include "meetings/Segment.h"

namespace NarrationTranscriber {
// One line per recognised phrase, in the order heard, each trimmed and corrected with the learned
// fixes; empty phrases are skipped. A failure is logged and gives the lines found so far. Blocking.
QList<Segment> transcribeSegments(const QString& path, const QString& speaker);
}  // namespace NarrationTranscriber
