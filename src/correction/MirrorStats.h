#pragma once
// The running score of screen words the user actually said: a lifetime total, a count per local day,
// and from those a level and a streak of days. Kept in "mirror.json" in the data folder. Main thread.
#include <QMap>
#include <QString>
#include <optional>

class MirrorStats {
public:
    struct Saved {
        int total = 0;
        QMap<QString, int> days;  // "yyyy-MM-dd" (local) → words caught that day; only days with some
    };

    // The instance; loads the file on first use.
    static MirrorStats& shared();
    // A score read from the file at `path` (tests; the shared one uses the data folder's file).
    explicit MirrorStats(const QString& path);

    // Adds `n` caught words and saves. The new level's name when the total moved into another level,
    // else none; nothing happens for `n` ≤ 0.
    std::optional<QString> add(int n);
    // Consecutive days with caught words ending today, or yesterday while today has none yet.
    int streak() const;
    const Saved& data() const { return data_; }

    // The level reached by `total`, and the first level above it (none from the top level on).
    static QString level(int total);
    static std::optional<int> nextThreshold(int total);

private:
    QString file_;
    Saved data_;
    bool writable_ = true;  // false when a damaged file could not be moved aside
};
