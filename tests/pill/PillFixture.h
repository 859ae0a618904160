#pragma once
// The pill's logic on scripted services: a manual clock, the desktop's keys, clicks and hot keys, one
// 1280 × 800 screen whose work area ends above a 30 px panel, and floating windows that only record.
#include <QRect>
#include <memory>

#include "core/Settings.h"
#include "pill/FloatingPanel.h"
#include "pill/PillTour.h"
#include "pill/RightCommand.h"
#include "support/ManualClock.h"
#include "support/ScriptedHotKeys.h"
#include "support/ScriptedKeyWatch.h"
#include "support/ScriptedPointerWatch.h"
#include "support/TestHome.h"

class ScriptedPanel : public FloatingPanel {
public:
    bool shown = false;
    QRect at;
    double opacity = 1;
    int fronts = 0;
    bool visible() const override { return shown; }
    QRect frame() const override { return at; }
    void setFrame(const QRect& frame) override { at = frame; }
    void setOpacity(double o) override { opacity = o; }
    void orderFront() override {
        shown = true;
        ++fronts;
    }
    void orderOut() override { shown = false; }
};

class ScriptedScreens : public Screens {
public:
    QPoint cursor{10, 10};
    QList<QRect> frames{QRect(0, 0, 1280, 770)};
    QPoint pointer() const override { return cursor; }
    std::optional<QRect> visibleFrame(QPoint at) const override {
        for (const QRect& f : frames)
            if (f.contains(at)) return f;
        if (frames.isEmpty()) return std::nullopt;
        return frames.first();
    }
};

class PillFixture : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        KeyWatch::setShared(&keys_);
        Screens::setShared(&screens_);
        RightCommand::resetForTests();
        PillTour::resetForTests();
    }
    void TearDown() override {
        RightCommand::resetForTests();
        PillTour::resetForTests();
        Screens::setShared(nullptr);
        KeyWatch::setShared(nullptr);
    }
    static void put(const QString& key, const QVariant& v) { Settings::shared().set(key, v); }

    ManualClock clock_;
    ScriptedKeyWatch keys_;
    ScriptedPointerWatch pointer_;
    ScriptedHotKeys hotKeys_;
    ScriptedScreens screens_;
};

// Readable failures for lists of text.
inline void PrintTo(const QStringList& list, std::ostream* out) { *out << list.join(u',').toStdString(); }
