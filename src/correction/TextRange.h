#pragma once
// A stretch of a text in UTF-16 code units, as ranges are handed between the correction parts.
#include <QtGlobal>

struct TextRange {
    qsizetype location = 0;
    qsizetype length = 0;

    qsizetype end() const { return location + length; }
    // Shares at least one code unit.
    bool overlaps(const TextRange& other) const {
        return location < other.end() && other.location < end() && length > 0 && other.length > 0;
    }
    bool operator==(const TextRange&) const = default;
};
