#pragma once
// A dictation just typed into a scripted editor: its capture in the archive, its text box, the fix bar
// with a stand-in panel, and model passes that answer at once with what the test says.
#include <gtest/gtest.h>

#include "app/fixes/FixHandlers.h"
#include "app/fixes/SpokenEdits.h"
#include "core/CaptureStore.h"
#include "core/WordStore.h"
#include "correction/KeepStore.h"
#include "fixbar/FixChooser.h"
#include "support/ManualClock.h"
#include "support/RecordingKeySender.h"
#include "support/ScriptedAccessibility.h"
#include "support/ScriptedApps.h"
#include "support/ScriptedClipboard.h"
#include "support/ScriptedSpellChecker.h"
#include "support/TestHome.h"

struct QuietPanel : FixBarPanel {
    bool shown = false;
    void fadeIn() override { shown = true; }
    void fadeOut() override { shown = false; }
    bool visible() const override { return shown; }
    void place() override {}
    bool pointerOver() const override { return false; }
};

class FixesTest : public ScriptedSpellTest, public RunHost {
protected:
    void SetUp() override {
        ScriptedSpellTest::SetUp();
        KeepStore::resetForTests();
        InPlaceFix::resetForTests();
        spell.know({"i", "use", "daily", "hello", "there", "how", "are", "you", "the", "a", "it", "is", "and"});
        app = RunningApp{4242, "Editor", "Editor", 0};
        apps.front = app;
        box = ScriptedElement::make(AxRole::TextArea, QString());
        accessibility.focusOn(app.pid, box);
        clipboard.writeElsewhere("orig");
        bar = std::make_unique<FixChooser>([](FixChooser&) { return std::make_unique<QuietPanel>(); });
        model.massage = [this](const QString& text, const QList<Tone>& tones, Style, const QStringList&, bool fresh,
                               ModelWork::Answer done) {
            asked << text + (fresh ? " (fresh)" : "") + " in " + FixChooser::name(tones);
            done(reworded);
        };
        model.toList = [this](const QString& text, ModelWork::Answer done) {
            asked << "list of " + text;
            done(reworded);
        };
    }
    void TearDown() override {
        bar.reset();
        InPlaceFix::resetForTests();
        KeepStore::resetForTests();
        ScriptedSpellTest::TearDown();
    }

    // RunHost
    int job() const override { return currentJob; }
    void done(int j) override { doneJobs << j; }
    void show(const QString& text, Tint, bool, bool) override { shown << text; }
    void hide(double) override {}

    // Parlune typed `text` (with its trailing blank) into the editor: the box, the capture, a hold.
    TextBoxRef typed(const QString& text, double ago = 2) {
        const QString pasted = text + ' ';
        box->text = (box->text ? *box->text : QString()) + pasted;
        box->range = AxTextRange{int(box->text->size()), 0};
        Capture capture;
        capture.id = QUuid::createUuid();
        capture.at = clock.now();
        capture.text = text;
        capture.raw = text;
        capture.mode = "groom";
        CaptureStore::shared().add(capture);
        auto ref = std::make_shared<TextBox>(TextBox{pasted, std::nullopt});
        lastPaste = clock.now().addMSecs(qint64(-ago * 1000));
        holds.append(RecentHold{ref, app.pid, capture.id, lastPaste});
        return ref;
    }
    const Capture* capture(const QUuid& id) const {
        for (const Capture& c : CaptureStore::shared().captures())
            if (c.id == id) return &c;
        return nullptr;
    }
    void settle(double seconds = 4) {
        for (double t = 0; t < seconds; t += 0.05) clock.advance(0.05);
    }
    FixHandlers handlers(bool trusted = true) {
        return FixHandlers(*bar, *this, CaptureStore::shared(), WordStore::shared(),
                           {[this] { return idle; }, [trusted] { return trusted; },
                            [this] { return std::optional(lastPaste); }, model});
    }
    SpokenEdits edits() {
        return SpokenEdits(holds,
                           {[this](std::optional<int> j) { doneJobs << j.value_or(-1); },
                            [this](const QString& text, Tint, bool, bool) { shown << text; }, [](double) {},
                            [this] { return std::optional(lastPaste); }},
                           bar.get(), CaptureStore::shared(), WordStore::shared(), model);
    }

    ManualClock clock;
    ScriptedAccessibility accessibility;
    ScriptedApps apps;
    ScriptedClipboard clipboard;
    RecordingKeySender keys;
    RunningApp app;
    std::shared_ptr<ScriptedElement> box;
    std::unique_ptr<FixChooser> bar;
    ModelWork model;
    std::optional<QString> reworded;
    QStringList asked, shown;
    QList<int> doneJobs;
    QList<RecentHold> holds;
    QDateTime lastPaste;
    int currentJob = 7;
    bool idle = true;
};
