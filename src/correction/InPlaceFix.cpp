#include "correction/InPlaceFix.h"

namespace InPlaceFix {

bool near(const QString& a, const QString& b) {
    return near(Graphemes::split(a.toLower()), Graphemes::split(b.toLower()));
}

bool near(const Graphemes::Chars& x, const Graphemes::Chars& y) {
    if (x == y) return true;
    if (x.size() < 4 || y.size() < 4) return false;
    return Graphemes::levenshtein(x, y) < 3;
}

}  // namespace InPlaceFix
