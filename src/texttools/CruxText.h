#pragma once
// The crux as plain text: what the Crux panel and the tools page copy, and what the archive keeps.
#include <QString>

#include "cleanup/CruxNotes.h"

namespace CruxText {
// "TL;DR: " and the sentence; a blank line and "• " points; a blank line, "To do:" and "☐ " actions.
// Every line ends in a line break.
QString plain(const CruxNotes& notes);
}  // namespace CruxText
