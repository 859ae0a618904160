#pragma once
// The scripted desktop the typing tests run on: a manual clock, a clipboard holding the user's "orig"
// (with an HTML twin), a target application in front whose text box takes pastes from the clipboard
// when it receives Control+V, and copies its highlight on Control+C.
#include <gtest/gtest.h>

#include "platform/Keys.h"
#include "support/ManualClock.h"
#include "support/RecordingKeySender.h"
#include "support/ScriptedAccessibility.h"
#include "support/ScriptedApps.h"
#include "support/ScriptedClipboard.h"
#include "support/TestHome.h"

class TypingTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        app.pid = 4242;
        app.id = QStringLiteral("Editor");
        app.name = QStringLiteral("Editor");
        apps.front = app;
        box = ScriptedElement::make(AxRole::TextArea, QStringLiteral("Dear Sam, "));
        box->win = ScriptedElement::make(AxRole::Window, std::nullopt);
        box->win->name = QStringLiteral("Letter");
        accessibility.focusOn(app.pid, box);
        clipboard.writeElsewhere(QStringLiteral("orig"), QStringLiteral("<b>orig</b>"));
        userClipboard = clipboard.items;
        clipboard.selection().writeElsewhere(QStringLiteral("highlit"));
        userSelection = clipboard.selection().items;
        keys.onSend = [this](const RecordingKeySender::Chord& chord) {
            if (!targetTakesKeys) return;
            if (chord.keyCode == Keys::V || chord.keyCode == Keys::Help) {
                // Shift+Insert pastes the primary selection.
                const std::optional<QString> text =
                    chord.keyCode == Keys::Help ? clipboard.selection().take() : clipboard.take();
                if (text && box->text && boxTakesPaste) box->setSelectedText(*text);
            } else if (chord.keyCode == Keys::C && box->range && box->range->length > 0) {
                clipboard.writeElsewhere(*box->selectedText());
            }
        };
    }
    // Moves the clock on in the restore check's steps.
    void advance(double seconds) {
        for (double done = 0; done < seconds - 1e-9; done += 0.05) clock.advance(0.05);
    }

    ManualClock clock;
    ScriptedAccessibility accessibility;
    ScriptedClipboard clipboard;
    ScriptedApps apps;
    RecordingKeySender keys;
    RunningApp app;
    std::shared_ptr<ScriptedElement> box;
    ClipboardItems userClipboard;
    ClipboardItems userSelection;
    bool targetTakesKeys = true;
    bool boxTakesPaste = true;
};

inline bool operator==(const ClipboardItem& a, const ClipboardItem& b) { return a.formats == b.formats; }
