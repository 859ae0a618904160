// Replacing a word already typed into another application, against a scripted desktop: a text box that
// answers accessibility and takes keys the way an editor does (arrows, Shift, Backspace, paste, copy).
#include <gtest/gtest.h>

#include "correction/InPlaceFix.h"
#include "input/Paster.h"
#include "platform/Keys.h"
#include "support/ManualClock.h"
#include "support/RecordingKeySender.h"
#include "support/ScriptedAccessibility.h"
#include "support/ScriptedApps.h"
#include "support/ScriptedClipboard.h"
#include "support/ScriptedKeyWatch.h"
#include "support/TestHome.h"

namespace {

using InPlaceFix::Result;

class InPlaceFixApplyTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        InPlaceFix::resetForTests();
        KeyWatch::setShared(&watch);
        app.pid = 4242;
        app.id = QStringLiteral("Editor");
        app.name = QStringLiteral("Editor");
        apps.front = app;
        box = ScriptedElement::make(AxRole::TextArea, QString());
        accessibility.focusOn(app.pid, box);
        clipboard.writeElsewhere(QStringLiteral("orig"));
        keys.onSend = [this](const RecordingKeySender::Chord& chord) { type(chord); };
    }
    void TearDown() override {
        settle(4);  // the paste restore checks
        InPlaceFix::resetForTests();
        KeyWatch::setShared(nullptr);
    }

    // The box holds `text` with the caret at its end; Parlune typed `pasted` into it `ago` seconds ago.
    void typed(const QString& text) {
        box->text = text;
        caret = anchor = int(text.size());
        sync();
    }
    void sync() { box->range = AxTextRange{std::min(caret, anchor), std::abs(caret - anchor)}; }

    // What the editor does with each key while it is in front.
    void type(const RecordingKeySender::Chord& chord) {
        if (!apps.front || apps.front->pid != app.pid) return;
        // A highlight set through accessibility is the editor's highlight too.
        if (box->range &&
            (box->range->location != std::min(caret, anchor) || box->range->length != std::abs(caret - anchor))) {
            anchor = box->range->location;
            caret = anchor + box->range->length;
        }
        QString& text = *box->text;
        const bool shift = chord.flags & KeyFlag::Shift;
        const bool control = chord.flags & KeyFlag::Control;
        if (chord.keyCode == Keys::C && control) {
            if (caret != anchor) clipboard.writeElsewhere(*box->selectedText());
            watch.deliver(KeyEvent{Keys::C, true, false, chord.flags, {}, true, chord.tag});  // our copy, untagged
        } else if ((chord.keyCode == Keys::V && control) || (chord.keyCode == Keys::Help && shift)) {
            // Shift+Insert, a terminal's paste, takes the primary selection.
            const std::optional<QString> pasted =
                chord.keyCode == Keys::Help ? clipboard.selection().take() : clipboard.take();
            if (pasted) {
                const int from = std::min(caret, anchor);
                text.replace(from, std::abs(caret - anchor), *pasted);
                caret = anchor = from + int(pasted->size());
            }
        } else if (chord.keyCode == Keys::LeftArrow) {
            if (shift) {
                caret = std::max(0, caret - 1);
            } else {
                caret = caret != anchor ? std::min(caret, anchor) : std::max(0, caret - 1);
                anchor = caret;
            }
        } else if (chord.keyCode == Keys::RightArrow) {
            caret = caret != anchor ? std::max(caret, anchor) : std::min(int(text.size()), caret + 1);
            anchor = caret;
        } else if (chord.keyCode == Keys::Delete) {
            if (caret != anchor) {
                const int from = std::min(caret, anchor);
                text.remove(from, std::abs(caret - anchor));
                caret = anchor = from;
            } else if (caret > 0) {
                text.remove(--caret, 1);
                anchor = caret;
            }
        }
        sync();
    }

    // Runs `apply` and the clock until it answers.
    std::optional<Result> run(const QString& heard, const QString& right, const QString& pasted, double ago,
                              std::optional<RunningApp> target) {
        std::optional<Result> result;
        InPlaceFix::apply(heard, right, pasted, target, clock.now().addMSecs(qint64(-ago * 1000)),
                          [&](Result r) { result = r; });
        for (int i = 0; i < 400 && !result; ++i) clock.advance(0.01);
        return result;
    }
    std::optional<Result> run(const QString& heard, const QString& right, const QString& pasted, double ago = 5) {
        return run(heard, right, pasted, ago, app);
    }
    void settle(double seconds) {
        for (double t = 0; t < seconds; t += 0.05) clock.advance(0.05);
    }
    int count(quint16 code) const {
        int n = 0;
        for (const auto& chord : keys.chords) n += chord.keyCode == code;
        return n;
    }

    ManualClock clock;
    ScriptedAccessibility accessibility;
    ScriptedClipboard clipboard;
    ScriptedApps apps;
    RecordingKeySender keys;
    ScriptedKeyWatch watch;
    RunningApp app;
    std::shared_ptr<ScriptedElement> box;
    int caret = 0, anchor = 0;
};

TEST_F(InPlaceFixApplyTest, AccessibilityReplacesTheWordWhereItStandsAndVerifiesIt) {
    typed("Dear Sam, I use olama daily. ");
    EXPECT_EQ(run("olama", "ollama", "I use olama daily. "), Result::accessibility);
    EXPECT_EQ(*box->text, "Dear Sam, I use ollama daily. ");
    EXPECT_TRUE(keys.chords.isEmpty());
    EXPECT_EQ(clipboard.text(), "orig");
    // The caret goes just after the corrected text.
    EXPECT_EQ(box->range->location, QString("Dear Sam, I use ollama daily.").size());
    EXPECT_EQ(box->range->length, 0);
}

TEST_F(InPlaceFixApplyTest, ACapitalOnTheTypedWordCarriesOverAndOnlyTheFirstOccurrenceChanges) {
    typed("Olama and olama. ");
    EXPECT_EQ(run("olama", "ollama", "Olama and olama. "), Result::accessibility);
    EXPECT_EQ(*box->text, "Ollama and olama. ");
}

TEST_F(InPlaceFixApplyTest, ThePastedTextNearestTheCaretIsEdited) {
    typed("I use olama. Then: I use olama. And more");
    caret = anchor = int(QString("I use olama. Then: I use olama.").size());
    sync();
    EXPECT_EQ(run("olama", "ollama", "I use olama. "), Result::accessibility);
    EXPECT_EQ(*box->text, "I use olama. Then: I use ollama. And more");
}

TEST_F(InPlaceFixApplyTest, AWordNotInThePasteChangesNothing) {
    typed("the olamas run ");
    EXPECT_EQ(run("olama", "ollama", "the olamas run "), Result::notFound);
    EXPECT_EQ(*box->text, "the olamas run ");
    EXPECT_TRUE(keys.chords.isEmpty());
    EXPECT_EQ(clipboard.text(), "orig");
}

TEST_F(InPlaceFixApplyTest, AWordTheUserChangedIsLeftAloneAndTheFixCopied) {
    typed("I use llama daily. ");
    InPlaceFix::noteOutsideInput({InPlaceFix::OutsideInput::Kind::key, Keys::L, 0});  // they typed since
    EXPECT_EQ(run("olama", "ollama", "I use olama daily. "), Result::copied);
    EXPECT_EQ(*box->text, "I use llama daily. ");
    EXPECT_EQ(clipboard.text(), "I use ollama daily. ");
    EXPECT_TRUE(keys.chords.isEmpty());
}

TEST_F(InPlaceFixApplyTest, ABoxThatIgnoresTheSetHasTheReplacementPastedOverTheSelection) {
    typed("I use olama daily. ");
    box->onSet = ScriptedElement::OnSet::IgnoreButAccept;
    EXPECT_EQ(run("olama", "ollama", "I use olama daily. "), Result::accessibility);
    EXPECT_EQ(*box->text, "I use ollama daily. ");
    EXPECT_EQ(count(Keys::V), 1);
}

TEST_F(InPlaceFixApplyTest, ASelectionIsNotTypedOverWhenTheTargetWillNotComeForward) {
    typed("I use olama daily. ");
    box->onSet = ScriptedElement::OnSet::IgnoreButAccept;
    RunningApp other{77, "Other", "Other", 0};
    apps.front = other;
    apps.activationWorks = false;
    EXPECT_EQ(run("olama", "ollama", "I use olama daily. "), Result::copied);
    EXPECT_TRUE(keys.chords.isEmpty());
    EXPECT_EQ(clipboard.text(), "I use ollama daily. ");
}

TEST_F(InPlaceFixApplyTest, WithoutAccessibilityKeysSelectCheckAndReplaceTheWord) {
    typed("Hi. I use olama daily. ");
    accessibility.focus.clear();  // the application answers nothing
    EXPECT_EQ(run("olama", "ollama", "I use olama daily. "), Result::keystrokes);
    EXPECT_EQ(*box->text, "Hi. I use ollama daily. ");
    EXPECT_EQ(caret, box->text->size());  // the caret is back at the end
    settle(4);
    EXPECT_EQ(clipboard.text(), "orig");  // borrowed for the check and the paste, then put back
}

TEST_F(InPlaceFixApplyTest, KeysStillFindTheWordWhenTheApplicationDroppedTheTrailingBlank) {
    typed("I use olama daily.");
    accessibility.focus.clear();
    EXPECT_EQ(run("olama", "ollama", "I use olama daily. "), Result::keystrokes);
    EXPECT_EQ(*box->text, "I use ollama daily.");
}

TEST_F(InPlaceFixApplyTest, KeysOnlyWithinTwoMinutesOfThePasteAndWithNoInputSince) {
    const struct {
        double ago;
        bool clickSince;
        Result expected;
    } cases[] = {{119, false, Result::keystrokes}, {120, false, Result::copied}, {5, true, Result::copied}};
    for (const auto& c : cases) {
        InPlaceFix::resetForTests();
        keys.chords.clear();
        typed("I use olama daily. ");
        accessibility.focus.clear();
        const QDateTime pastedAt = clock.now().addMSecs(qint64(-c.ago * 1000));
        if (c.clickSince) InPlaceFix::setLastOutsideInput(pastedAt.addSecs(1));  // even in a third application
        std::optional<Result> result;
        InPlaceFix::apply("olama", "ollama", "I use olama daily. ", app, pastedAt, [&](Result r) { result = r; });
        for (int i = 0; i < 400 && !result; ++i) clock.advance(0.01);
        EXPECT_EQ(result, c.expected) << c.ago << " s, click " << c.clickSince;
        settle(4);
    }
}

TEST_F(InPlaceFixApplyTest, AfterAKeystrokeFixTheOutsideInputTimeIsTheOneFromBefore) {
    typed("I use olama daily. ");
    accessibility.focus.clear();
    InPlaceFix::startWatching();
    const QDateTime before = clock.now().addSecs(-60);
    InPlaceFix::setLastOutsideInput(before);
    EXPECT_EQ(run("olama", "ollama", "I use olama daily. ", 5), Result::keystrokes);
    EXPECT_EQ(InPlaceFix::lastOutsideInput(), before);  // our own copy key does not stay counted

    // A real click during a fix stays on record.
    InPlaceFix::setLastOutsideInput(before);
    typed("I use olama daily. ");
    std::optional<Result> result;
    InPlaceFix::apply("olama", "ollama", "I use olama daily. ", app, clock.now().addSecs(-5),
                      [&](Result r) { result = r; });
    clock.advance(0.05);
    watch.click(1);
    const QDateTime clickAt = clock.now();
    for (int i = 0; i < 400 && !result; ++i) clock.advance(0.01);
    EXPECT_EQ(result, Result::keystrokes);
    EXPECT_EQ(InPlaceFix::lastOutsideInput(), clickAt);
}

TEST_F(InPlaceFixApplyTest, TerminalsGetKeysOnlyForShortSinglePlainLines) {
    app.id = QStringLiteral("xterm");
    apps.front = app;
    typed("$ echo I use olama daily ");
    EXPECT_EQ(run("olama", "ollama", "I use olama daily "), Result::keystrokes);
    EXPECT_EQ(*box->text, "$ echo I use ollama daily ");
    EXPECT_EQ(box->sets, 0);  // accessibility is never tried there
    EXPECT_EQ(count(Keys::Delete), QString("olama daily ").size());

    const struct {
        QString pasted;
        QString right;
        double ago;
    } refused[] = {
        {QString("olama ") + QString(495, 'x'), "ollama", 5},  // 501 characters
        {"olama\nls ", "ollama", 5},                           // a line break
        {"olama ", "ollama\trm", 5},                           // a control character in the replacement
        {"olama ", "ollama", 300},                             // too long ago
    };
    for (const auto& c : refused) {
        keys.chords.clear();
        typed(c.pasted);
        EXPECT_EQ(run("olama", c.right, c.pasted, c.ago), Result::copied) << c.pasted.left(12).toStdString();
        EXPECT_TRUE(keys.chords.isEmpty());
        EXPECT_EQ(*box->text, c.pasted);
    }
}

TEST_F(InPlaceFixApplyTest, WithoutATargetApplicationTheFixIsCopied) {
    EXPECT_EQ(run("olama", "ollama", "Olama is here ", 5, std::nullopt), Result::copied);
    EXPECT_EQ(clipboard.text(), "Ollama is here ");
}

TEST_F(InPlaceFixApplyTest, TwoFixesInARowRunOneAfterTheOther) {
    typed("I use olama and cooper netties. ");
    accessibility.focus.clear();
    QList<Result> results;
    QString boxWhenSecondStarted;
    InPlaceFix::apply("olama", "ollama", "I use olama and cooper netties. ", app, clock.now().addSecs(-2),
                      [&](Result r) { results << r; });
    InPlaceFix::apply("cooper netties", "Kubernetes", "I use ollama and cooper netties. ", app, clock.now().addSecs(-2),
                      [&](Result r) { results << r; });
    EXPECT_TRUE(InPlaceFix::applying());
    for (int i = 0; i < 800 && results.size() < 2; ++i) clock.advance(0.01);
    EXPECT_EQ(results, (QList<Result>{Result::keystrokes, Result::keystrokes}));
    EXPECT_EQ(*box->text, "I use ollama and Kubernetes. ");
    EXPECT_FALSE(InPlaceFix::applying());
}

}  // namespace
