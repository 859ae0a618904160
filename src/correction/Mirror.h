#pragma once
// The screen-word side of correction: reading the window being dictated into for the words a
// recogniser gets wrong (names, product and project terms, words with digits), so the recogniser, the
// clean-up and the sound-alike snapping can use them. No state between calls.
#include <QList>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "platform/Accessibility.h"

// One term seen on the screen.
struct MirrorTerm {
    QString word;        // as written on screen: one word, or two or three joined by single blanks
    QList<QRect> rects;  // up to three places where it stands, in screen coordinates

    bool operator==(const MirrorTerm&) const = default;
};

// What one scan of a window found.
struct MirrorScan {
    QList<MirrorTerm> terms;      // at most 30, best first
    std::optional<QRect> window;  // the scanned window on the screen, when it could be read
    QStringList pool;             // unusual words seen on the screen, no duplicates, in no order

    // The word of each term, in term order.
    QStringList words() const;
    // `words()` less those that may not become contextual words, fix options or prompt text.
    QStringList plainWords() const;
    // `pool` likewise.
    QStringList plainPool() const;
};

namespace Mirror {

// The walk's bounds: a scan must be over while the user is still speaking.
inline constexpr double kTimeLimit = 0.4;  // seconds, tested before each element
inline constexpr int kElements = 3000;
inline constexpr int kCharacters = 40000;
inline constexpr int kChildren = 200;
inline constexpr int kDepth = 39;  // children are read down to this depth
inline constexpr int kPlaces = 3;
inline constexpr int kTerms = 30;
inline constexpr int kPool = 600;

// Words that label the controls of ordinary applications: never names or terms worth learning.
// Lower case; test the lower-cased word.
const QSet<QString>& uiWords();

// The setting `mirrorOn`: true unless stored false.
bool on();

// Scans the active window of application `pid`. `vocab` holds the words the user already has: none of
// them is picked, compared ignoring case. Never fails: without a window the scan is empty. Blocks for
// up to the time limit plus the placing of the terms.
MirrorScan scan(qint64 pid, const QStringList& vocab);
// Scans `window`. `elapsed` gives the seconds since the scan began (a steady clock when not given).
MirrorScan scan(const AxRef& window, const QStringList& vocab, const std::function<double()>& elapsed = {});

// The candidate words and phrases of one text, in order of appearance, with repeats.
QStringList candidates(const QString& text);
// The terms of `scan` that occur in `text` as whole words, ignoring case, in term order.
QList<MirrorTerm> used(const MirrorScan& scan, const QString& text);
// At most one inserted, deleted or replaced character apart (case-sensitive).
bool oneOff(const QString& a, const QString& b);
// The element's rectangle on the screen.
std::optional<QRect> frame(const AxElement& element);

}  // namespace Mirror
