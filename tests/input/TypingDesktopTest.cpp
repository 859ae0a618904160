// Typing, replacing and reading on the desktop rig: the real clipboard, accessibility bus, window
// manager and synthetic keys, against the tests' own target application.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "input/Paster.h"
#include "input/Selection.h"
#include "platform/Accessibility.h"
#include "platform/Apps.h"
#include "platform/Clipboard.h"
#include "support/Desktop.h"
#include "support/ManualClock.h"
#include "support/TargetApp.h"
#include "support/TestHome.h"

namespace {

class TypingDesktopTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        desktop_ = Desktop::current();
        ASSERT_NE(desktop_, nullptr);
        target_ = desktop_->target();
        ASSERT_NE(target_, nullptr) << desktop_->error().toStdString();
        ASSERT_TRUE(Desktop::waitFor([&] {
            front_ = Apps::shared().frontmost();
            return front_ && front_->pid == target_->pid();
        })) << "the target is not the application in front";
        ASSERT_TRUE(focusOn(QStringLiteral("box"), AxRole::TextArea));
    }
    void TearDown() override {
        // Nothing of ours may wait on a clock that is about to go.
        if (Paster::restorePending()) Desktop::waitFor([] { return !Paster::restorePending(); });
    }
    // Moves the target's focus and waits until accessibility reports it there.
    bool focusOn(const QString& widget, AxRole role) {
        if (!target_->send(QStringLiteral("focus ") + widget)) return false;
        return Desktop::waitFor([&] {
            const AxRef element = Paster::focused(*front_);
            return element && element->role() == role;
        });
    }
    // Runs the clock on in small steps while events flow, until `done` holds.
    static bool advanceUntil(ManualClock& clock, const std::function<bool()>& done, double limit = 5) {
        for (double passed = 0; passed < limit && !done(); passed += 0.05) {
            clock.advance(0.05);
            QCoreApplication::processEvents();
        }
        return done();
    }
    qint64 clipboardChanges() { return Clipboard::shared().changeCount(); }

    Desktop* desktop_ = nullptr;
    TargetApp* target_ = nullptr;
    std::optional<RunningApp> front_;
};

TEST_F(TypingDesktopTest, PasteFillsTheBoxAndPutsTheClipboardBack) {
    ASSERT_TRUE(desktop_->setClipboardElsewhere(QStringLiteral("orig")));
    ASSERT_TRUE(target_->set(QStringLiteral("box"), QString()));
    const int pasted = target_->state().pasted;
    Paster::paste(QStringLiteral("hello"));
    EXPECT_TRUE(target_->waitFor([](const TargetState& s) { return s.box == QLatin1String("hello"); }))
        << target_->state().box.toStdString();
    EXPECT_TRUE(Desktop::waitFor([] { return !Paster::restorePending(); }));
    EXPECT_EQ(desktop_->clipboardText(), QStringLiteral("orig"));
    EXPECT_EQ(target_->state().pasted, pasted + 1);
}

TEST_F(TypingDesktopTest, AnotherWriterDuringTheWaitIsNotOverwritten) {
    ASSERT_TRUE(desktop_->setClipboardElsewhere(QStringLiteral("orig")));
    ASSERT_TRUE(target_->set(QStringLiteral("box"), QString()));
    ManualClock clock;
    Paster::paste(QStringLiteral("hello"));
    ASSERT_TRUE(target_->waitFor([](const TargetState& s) { return s.box == QLatin1String("hello"); }));
    ASSERT_TRUE(desktop_->setClipboardElsewhere(QStringLiteral("theirs")));
    EXPECT_TRUE(advanceUntil(clock, [] { return !Paster::restorePending(); }));
    EXPECT_EQ(desktop_->clipboardText(), QStringLiteral("theirs"));
}

TEST_F(TypingDesktopTest, ReadsTheTextBeforeTheCursorAndTheHighlight) {
    ASSERT_TRUE(target_->set(QStringLiteral("box"), QStringLiteral("Dear Sam, how are you")));
    ASSERT_TRUE(target_->send(QStringLiteral("select 5 8")));
    EXPECT_EQ(Selection::axSelected(), QStringLiteral("Sam"));
    EXPECT_EQ(Paster::textBeforeCursor(*front_), QStringLiteral("Dear"));
    ASSERT_TRUE(target_->send(QStringLiteral("select 9 9")));
    EXPECT_EQ(Paster::textBeforeCursor(*front_), QStringLiteral("Dear Sam,"));
    EXPECT_EQ(Selection::axSelected(), std::nullopt);
    EXPECT_TRUE(Paster::focusedIsEditable(*front_));
    EXPECT_FALSE(Paster::noTextBox(*front_, nullptr));
}

TEST_F(TypingDesktopTest, ReadingAHighlightByCopyLeavesTheClipboardAsItWas) {
    ASSERT_TRUE(desktop_->setClipboardElsewhere(QStringLiteral("orig")));
    ASSERT_TRUE(target_->set(QStringLiteral("box"), QStringLiteral("Dear Sam, how are you")));
    ASSERT_TRUE(target_->send(QStringLiteral("select 10 13")));
    ManualClock clock;
    const qint64 before = clipboardChanges();
    const int copies = target_->state().copied;
    std::optional<std::optional<QString>> copied;
    Selection::copySelected([&](std::optional<QString> text) { copied = std::move(text); });
    // The 0.22 s wait runs on the test's clock, once the target has really copied.
    ASSERT_TRUE(target_->waitFor([&](const TargetState& s) { return s.copied > copies; }));
    ASSERT_TRUE(Desktop::waitFor([&] { return clipboardChanges() != before; }));
    EXPECT_TRUE(advanceUntil(clock, [&] { return copied.has_value(); }));
    EXPECT_EQ(copied, std::optional<QString>(QStringLiteral("how")));
    EXPECT_EQ(desktop_->clipboardText(), QStringLiteral("orig"));
}

TEST_F(TypingDesktopTest, NoHighlightGivesNoneAndLeavesTheClipboardUntouched) {
    ASSERT_TRUE(desktop_->setClipboardElsewhere(QStringLiteral("orig")));
    ASSERT_TRUE(target_->set(QStringLiteral("box"), QStringLiteral("Dear Sam")));
    ASSERT_TRUE(target_->send(QStringLiteral("select 4 4")));
    ManualClock clock;
    const qint64 before = clipboardChanges();
    const int shortcuts = target_->state().shortcuts;
    std::optional<std::optional<QString>> copied;
    Selection::copySelected([&](std::optional<QString> text) { copied = std::move(text); });
    ASSERT_TRUE(target_->waitFor([&](const TargetState& s) { return s.shortcuts > shortcuts; }));
    EXPECT_TRUE(advanceUntil(clock, [&] { return copied.has_value(); }));
    ASSERT_TRUE(copied.has_value());
    EXPECT_EQ(*copied, std::nullopt);
    EXPECT_EQ(clipboardChanges(), before);
    EXPECT_EQ(desktop_->clipboardText(), QStringLiteral("orig"));
}

TEST_F(TypingDesktopTest, FocusOnTheButtonIsNoTextBox) {
    ASSERT_TRUE(focusOn(QStringLiteral("button"), AxRole::Button));
    EXPECT_TRUE(Paster::noTextBox(*front_, nullptr));
    EXPECT_FALSE(Paster::focusedIsEditable(*front_));
    const QStringList lines = TestHome::logLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("no text box: focus is on a push button in ")))
        << lines[0].toStdString();
}

TEST_F(TypingDesktopTest, APasswordFieldReadsNothing) {
    ASSERT_TRUE(target_->set(QStringLiteral("password"), QStringLiteral("hunter22")));
    ASSERT_TRUE(focusOn(QStringLiteral("password"), AxRole::SecureTextField));
    EXPECT_EQ(Paster::textBeforeCursor(*front_), std::nullopt);
    EXPECT_EQ(Paster::focusedValue(), std::nullopt);
    EXPECT_EQ(Selection::axSelected(), std::nullopt);
    const AxRef field = Paster::focused(*front_);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->value(), std::nullopt);
    EXPECT_EQ(field->selectedText(), std::nullopt);
    EXPECT_FALSE(Paster::noTextBox(*front_, nullptr));  // it takes text, so typing may go there
}

TEST_F(TypingDesktopTest, AReplaceOfAHighlightIsConfirmedByReadingBack) {
    ASSERT_TRUE(target_->set(QStringLiteral("box"), QStringLiteral("The quick fox jumps.")));
    ASSERT_TRUE(target_->send(QStringLiteral("select 4 13")));
    const int pasted = target_->state().pasted;
    std::optional<bool> answer;
    Paster::replaceSelection(QStringLiteral(" quick fox"), QStringLiteral("slow dog"), *front_,
                             [&](bool ok) { answer = ok; });
    ASSERT_TRUE(Desktop::waitFor([&] { return answer.has_value(); }));
    EXPECT_EQ(answer, true);
    EXPECT_TRUE(target_->waitFor([](const TargetState& s) { return s.box == QLatin1String("The slow dog jumps."); }))
        << target_->state().box.toStdString();
    EXPECT_EQ(target_->state().pasted, pasted);  // by accessibility, not by paste
}

TEST_F(TypingDesktopTest, AReplaceWhoseHighlightMovedDoesNothing) {
    ASSERT_TRUE(target_->set(QStringLiteral("box"), QStringLiteral("The quick fox jumps.")));
    ASSERT_TRUE(target_->send(QStringLiteral("select 0 3")));
    std::optional<bool> answer;
    Paster::replaceSelection(QStringLiteral("quick fox"), QStringLiteral("slow dog"), *front_,
                             [&](bool ok) { answer = ok; });
    ASSERT_TRUE(Desktop::waitFor([&] { return answer.has_value(); }));
    EXPECT_EQ(answer, false);
    EXPECT_EQ(target_->state().box, QStringLiteral("The quick fox jumps."));
}

TEST_F(TypingDesktopTest, TheStartBoxIsKnownAgainAndRefocused) {
    const AxRef start = Paster::focused(*front_);
    ASSERT_TRUE(start);
    ASSERT_TRUE(focusOn(QStringLiteral("button"), AxRole::Button));
    const AxRef now = Paster::focused(*front_);
    ASSERT_TRUE(now);
    EXPECT_FALSE(now->same(*start));
    EXPECT_TRUE(Paster::sameWindow(start, now));
    EXPECT_TRUE(Paster::noTextBox(*front_, start));
    EXPECT_TRUE(Paster::refocus(start, *front_));
    EXPECT_TRUE(target_->waitFor([](const TargetState& s) { return s.focus == QLatin1String("box"); }));
}

// Another window of the same program in front: the start box's own window is raised and activated.
TEST_F(TypingDesktopTest, RefocusBringsTheStartBoxsWindowBackFromAnotherWindowOfTheProgram) {
    const AxRef start = Paster::focused(*front_);
    ASSERT_TRUE(start);
    ASSERT_TRUE(target_->send(QStringLiteral("second show")));
    ASSERT_TRUE(target_->waitFor([](const TargetState& s) { return !s.active; }))
        << "the second window is not in front";
    ASSERT_TRUE(Desktop::waitFor([&] { return !Apps::shared().isFrontWindow(*front_); }));
    EXPECT_EQ(desktop_->activePid(), target_->pid());
    EXPECT_TRUE(Paster::refocus(start, *front_));
    EXPECT_TRUE(target_->waitFor([](const TargetState& s) { return s.active && s.focus == QLatin1String("box"); }));
    EXPECT_TRUE(Apps::shared().isFrontWindow(*front_));
    target_->send(QStringLiteral("second hide"));
}

}  // namespace
