#pragma once
// Which how-to guides are open and where the user is in them. The overlay draws from this state; the
// callers only open guides, the overlay closes itself. Ids without a guide are skipped, and an index past
// the end is read as the last guide or step, so any tool id may be passed. One instance; event loop only.
#include <QObject>
#include <QStringList>
#include <optional>

#include "pill/HowTos.h"

class HowToCenter : public QObject {
    Q_OBJECT
public:
    static HowToCenter& shared();

    // Opens these guides (in tab order) at the first step of the first one, even when a guide was open.
    void show(const QStringList& ids);
    // Closes the overlay; the next show starts afresh.
    void close();

    const QStringList& showing() const { return showing_; }
    int tool() const { return tool_; }
    int step() const { return step_; }

    // The open guides that exist, in order; empty means nothing is drawn.
    QList<HowTo> guides() const;
    // The guide and the step shown, clamped; none while nothing is drawn.
    std::optional<HowTo> guide() const;
    int shownTool() const;
    int shownStep() const;
    bool lastStep() const;

    // The moves of the overlay's controls.
    void pickTool(int index);
    void pickStep(int index);
    void back();
    // The one forward button: "Next" within a guide, "Next: <name>" on to the next guide, else "Got it"
    // (which closes).
    QString forwardLabel() const;
    void forward();

    // A fresh, closed state (tests).
    static void resetForTests();

signals:
    void changed();

private:
    HowToCenter() = default;
    void set(const QStringList& showing, int tool, int step);

    QStringList showing_;
    int tool_ = 0;
    int step_ = 0;
};
