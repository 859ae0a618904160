#pragma once
// The controller on scripted services: a text editor in front whose focused box the test fills and
// highlights, the desktop's keys, the clipboard, a key sender that only records, and a manual clock.
// The status panel is the real one, offscreen; the tests read what it says and in which colour.
#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>

#include "app/AppDelegate.h"
#include "core/LiveState.h"
#include "input/ui/HUD.h"
#include "support/ManualClock.h"
#include "support/RecordingKeySender.h"
#include "support/ScriptedAccessibility.h"
#include "support/ScriptedApps.h"
#include "support/ScriptedClipboard.h"
#include "support/ScriptedKeyWatch.h"
#include "support/ScriptedPermissions.h"
#include "support/TestHome.h"

class ControllerTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        KeyWatch::setShared(&keys);
        editor = RunningApp{4242, QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor"), 7};
        apps.front = editor;
        box = ScriptedElement::make(AxRole::TextArea, QString());
        accessibility.focusOn(editor.pid, box);
        LiveState::shared().refreshPermissions(true, true);
        delegate = std::make_unique<AppDelegate>(mic, typing);
    }
    void TearDown() override {
        delegate.reset();
        KeyWatch::setShared(nullptr);
    }

    // What the status panel shows now: its text, its colour, whether it is up at all.
    QString status() const { return delegate->hud().label()->text(); }
    QColor tint() const { return delegate->hud().wave().color(); }
    bool statusUp() const { return delegate->hud().panel()->isVisible(); }
    // Lets the clock run in small steps, so that chains of short waits all come due.
    void settle(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += 0.01) clock.advance(0.01);
    }
    // The box holds `text` with `part` highlighted.
    void highlight(const QString& text, const QString& part) {
        box->text = text;
        box->select(part);
    }

    ManualClock clock;
    ScriptedKeyWatch keys;
    ScriptedApps apps;
    ScriptedAccessibility accessibility;
    ScriptedClipboard clipboard;
    RecordingKeySender sender;
    ScriptedMicrophoneAccess mic;
    ScriptedTypingAccess typing;
    RunningApp editor;
    std::shared_ptr<ScriptedElement> box;
    std::unique_ptr<AppDelegate> delegate;
};
