#pragma once
// The guided tour of the tool tray: it opens the tray, puts a welcome above it, highlights each tool in
// turn (band by band from the one next to the pill upwards) with a sentence about it, ends with how to
// open the tray again and closes it. It runs on timers and can be advanced or stopped from its
// controls. One instance, created on first use; event loop only.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "core/Clock.h"

class Arsenal;

class PillTour : public QObject {
    Q_OBJECT
public:
    static PillTour& shared();

    // Set by the controller: its tray, and how it opens the tray (as a tap of the talk key would).
    QPointer<Arsenal> arsenal;
    std::function<void()> open;

    void start();
    void next();
    void stop(bool close);

    bool running() const { return running_; }
    int index() const { return index_; }
    const QStringList& ids() const { return ids_; }
    // The name of the tool being shown; none before the first and after the last.
    std::optional<QString> currentName() const;

    // The tour's sentence for a tool.
    QString line(const QString& id, const QString& key) const;

    static constexpr double welcome = 2.4, each = 2.8, closing = 3.4;

    static void resetForTests();

signals:
    void changed();

private:
    PillTour() = default;
    void after(double seconds);

    bool running_ = false;
    int index_ = -1;
    QStringList ids_;
    Timer work_;
};
