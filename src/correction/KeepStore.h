#pragma once
// The swaps the user refused on the fix bar ("It was right"), so the same replacement is not offered
// for that word again: refusal counts in kept.json in the data folder, keyed by the lower-cased word
// and replacement joined by "|". Event loop only.
#include <QMap>
#include <QObject>
#include <QString>

#include "correction/FixOffer.h"

class KeepStore : public QObject {
    Q_OBJECT
public:
    // The one store, loaded on first use.
    static KeepStore& shared();
    // A store over `file` (tests; the shared one uses kept.json in the data folder).
    explicit KeepStore(const QString& file);

    // Every option of `offer`, shown or not, counts as refused for its target and its heard word.
    void kept(const FixOffer& offer);
    // Whether swapping `word` for `replacement` was refused before (case ignored).
    bool isKept(const QString& word, const QString& replacement) const;
    // Forgets every refusal and deletes the file.
    void reset();

    const QMap<QString, int>& pairs() const { return pairs_; }
    static QString key(const QString& word, const QString& replacement);

    // Drops the shared store so the next use loads it again (tests).
    static void resetForTests();

signals:
    void changed();

private:
    void save();

    QString file_;
    QMap<QString, int> pairs_;
    bool writable_ = true;      // false when an unreadable file could not be moved aside
    bool saveFailing_ = false;  // the last save did not reach the disk (logged once)
};
