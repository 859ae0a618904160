#pragma once
// The state of one screen-word cycle that the overlay shows: the first words of a scan as chips, which
// of them the user has been heard saying, and whether the halo and radar are up. A delayed action of an
// older cycle knows it is stale by `start` (or `generation`). Event loop only.
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

#include "core/Clock.h"

class MirrorTrayModel : public QObject {
    Q_OBJECT
public:
    struct Chip {
        QUuid id;
        QString word;
        std::optional<QDateTime> heardAt;
    };

    static constexpr int kChips = 6;
    static constexpr int kSpokenWords = 8;

    MirrorTrayModel();
    ~MirrorTrayModel() override { fallback_.cancel(); }

    const QList<Chip>& chips() const { return chips_; }
    bool done() const { return done_; }
    bool showing() const { return showing_; }
    const QDateTime& start() const { return start_; }
    // Counts cycles: unlike `start`, two cycles begun in the same millisecond differ.
    int generation() const { return generation_; }

    // A new cycle with chips for the first six of `words`.
    void begin(const QStringList& words);
    // Checks the latest spoken words against the chips not heard yet; logs each chip heard once.
    void heard(const QString& text);
    // The cycle is over: done, no chips.
    void finish();
    void setShowing(bool showing);
    // Ends the cycle after `seconds` unless it has ended or another has begun by then.
    void armFallback(double seconds);

signals:
    void changed();

private:
    QList<Chip> chips_;
    bool done_ = false;
    bool showing_ = false;
    QDateTime start_;
    int generation_ = 0;
    Timer fallback_;
};
