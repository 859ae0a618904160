#pragma once
// Replacing a word the user already typed, and the text tests it relies on.
#include <QString>

#include "core/text/Graphemes.h"

namespace InPlaceFix {

// The same spelling up to a small edit: equal once lower-cased, or both of at least 4 characters and
// at most 2 insertions, deletions or substitutions apart.
bool near(const QString& a, const QString& b);
// `near` for words already lower-cased and split into characters (callers comparing many words).
bool near(const Graphemes::Chars& a, const Graphemes::Chars& b);

}  // namespace InPlaceFix
