// The accessibility service against the tests' own target application on the desktop rig.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <atomic>
#include <csignal>
#include <thread>
#include <vector>

#include "platform/Accessibility.h"
#include "support/Desktop.h"
#include "support/TargetApp.h"
#include "support/TestHome.h"

namespace {

// Each case drives a separate target process through its own command channel (`set`, `send`) and
// reads the result back through the shared Accessibility service, so the target's account of
// itself and the service's can be held against each other. A case usually puts in its text,
// selects a part, then calls `focusOn` and goes on using the reference it returns while the target
// changes. The service outlives each case, so `SetUp` puts the time-out back to five seconds; one
// case below shortens it. `SetUp` must find a running target, since the cases use `target_`
// unchecked.
class AtspiTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        ASSERT_NE(Desktop::current(), nullptr);
        target_ = Desktop::current()->target();
        ASSERT_NE(target_, nullptr) << Desktop::current()->error().toStdString();
        Accessibility::shared().setTimeout(5.0);  // a loaded machine is slow, not hung
    }
    // Moves the target's focus and waits until accessibility reports an element with `role` there.
    AxRef focusOn(const QString& widget, AxRole role) {
        if (!target_->send(QStringLiteral("focus ") + widget)) return nullptr;
        AxRef found;
        Desktop::waitFor([&] {
            // Until the move shows on the bus, this may still give the element focused before, so
            // only a matching role is kept. If none comes before the wait ends, the result stays
            // null and the caller's assertion stops the case.
            AxFocus focus = Accessibility::shared().focused(target_->pid());
            if (focus.element && focus.element->role() == role) found = focus.element;
            return bool(found);
        });
        return found;
    }
    TargetApp* target_ = nullptr;
};

TEST_F(AtspiTest, ReadsTheFocusedBoxItsHighlightAndItsWindow) {
    ASSERT_TRUE(target_->set(QStringLiteral("box"), QStringLiteral("Hello there world")));
    // The end is exclusive: 6 to 11 covers "there", which the service reports as location 6 and
    // length 5.
    ASSERT_TRUE(target_->send(QStringLiteral("select 6 11")));
    const AxRef box = focusOn(QStringLiteral("box"), AxRole::TextArea);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->value(), QStringLiteral("Hello there world"));
    EXPECT_EQ(box->selectedText(), QStringLiteral("there"));
    const std::optional<AxTextRange> range = box->selectedRange();
    ASSERT_TRUE(range);
    EXPECT_EQ(range->location, 6);
    EXPECT_EQ(range->length, 5);
    EXPECT_TRUE(box->valueSettable());
    EXPECT_TRUE(box->selectedTextSettable());
    EXPECT_TRUE(box->editable());

    ASSERT_TRUE(target_->send(QStringLiteral("select 2 2")));
    // A bare caret gives an empty text, not an absent one; absence is what a password field gives.
    EXPECT_EQ(box->selectedText(), QString());
    const std::optional<AxTextRange> caret = box->selectedRange();
    ASSERT_TRUE(caret);
    EXPECT_EQ(caret->location, 2);
    EXPECT_EQ(caret->length, 0);

    const AxRef window = box->window();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->title(), QStringLiteral("Target"));
    EXPECT_TRUE(window->position());
    EXPECT_TRUE(Accessibility::shared().hasFocusedWindow(target_->pid()));

    const AxRef system = Accessibility::shared().systemFocused();
    ASSERT_TRUE(system);
    // The two references were reached by different routes, one by process id and one without, so
    // `same()` has to compare the objects behind them. The window checks that it can also say no.
    EXPECT_TRUE(system->same(*box));
    EXPECT_FALSE(system->same(*window));
}

TEST_F(AtspiTest, OffsetsAreInUtf16UnitsWhateverTheText) {
    // This character takes two UTF-16 units, 0 and 1, and the space is 2, so "hi" runs from 3 to
    // 5. Counted in whole characters it would run from 2 to 4.
    const QString wave = QStringLiteral("\U0001F44B");
    ASSERT_TRUE(target_->set(QStringLiteral("box"), wave + QStringLiteral(" hi there")));
    ASSERT_TRUE(target_->send(QStringLiteral("select 3 5")));  // Qt counts UTF-16 units: "hi"
    const AxRef box = focusOn(QStringLiteral("box"), AxRole::TextArea);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->selectedText(), QStringLiteral("hi"));
    const std::optional<AxTextRange> range = box->selectedRange();
    ASSERT_TRUE(range);
    EXPECT_EQ(range->location, 3);
    EXPECT_EQ(range->length, 2);
}

TEST_F(AtspiTest, ReplacesTheHighlightThroughEditableText) {
    ASSERT_TRUE(target_->set(QStringLiteral("box"), QStringLiteral("Hello there world")));
    ASSERT_TRUE(target_->send(QStringLiteral("select 6 11")));
    const AxRef box = focusOn(QStringLiteral("box"), AxRole::TextArea);
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->setSelectedText(QStringLiteral("café ☕")));
    // The return value tells only that the service reports success; the target's own state shows
    // that the text arrived, and it may lag behind the call.
    EXPECT_TRUE(target_->waitFor([](const TargetState& s) { return s.box == QStringLiteral("Hello café ☕ world"); }))
        << target_->state().box.toStdString();
    EXPECT_EQ(box->value(), QStringLiteral("Hello café ☕ world"));

    // With only a caret, the text goes in at the caret.
    ASSERT_TRUE(target_->send(QStringLiteral("select 0 0")));
    EXPECT_TRUE(box->setSelectedText(QStringLiteral(">> ")));
    EXPECT_TRUE(
        target_->waitFor([](const TargetState& s) { return s.box == QStringLiteral(">> Hello café ☕ world"); }));
}

TEST_F(AtspiTest, TellsAButtonAndNeverReadsAPasswordField) {
    const AxRef button = focusOn(QStringLiteral("button"), AxRole::Button);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->roleName(), QStringLiteral("push button"));
    EXPECT_FALSE(button->valueSettable());
    EXPECT_FALSE(button->editable());

    ASSERT_TRUE(target_->set(QStringLiteral("password"), QStringLiteral("hunter22")));
    const AxRef password = focusOn(QStringLiteral("password"), AxRole::SecureTextField);
    ASSERT_TRUE(password);
    // The field does hold text here, so an absent value means it was withheld, not that the field
    // is empty.
    EXPECT_EQ(password->value(), std::nullopt);
    EXPECT_EQ(password->selectedText(), std::nullopt);
    EXPECT_EQ(password->selectedRange(), std::nullopt);
    EXPECT_FALSE(password->setSelectedText(QStringLiteral("x")));
    // Asked of the target itself, as the service gives nothing of this field: the refused write
    // left the password alone.
    EXPECT_EQ(target_->state().password, QStringLiteral("hunter22"));
}

TEST_F(AtspiTest, AProcessNotOnTheBusAndThisProcessAreNotAsked) {
    EXPECT_EQ(Accessibility::shared().focused(qint64(::getpid())).status, AxFocus::Status::Failed);
    EXPECT_EQ(Accessibility::shared().focused(0).status, AxFocus::Status::Failed);
    // An id far from the target's stands for a process that is not on the bus. The answer is
    // `Failed`, distinct from the `NoAnswer` of a program that is there but silent.
    EXPECT_EQ(Accessibility::shared().focused(target_->pid() + 100000).status, AxFocus::Status::Failed);
    EXPECT_FALSE(Accessibility::shared().hasFocusedWindow(target_->pid() + 100000));
    EXPECT_TRUE(Accessibility::shared().trusted());
}

// A program that stops answering costs one time-out; it is not asked again (so no further wait) until
// it answers once more, and then it is read as before. Meanwhile its focus reads as not answering.
TEST_F(AtspiTest, AStoppedProgramCostsOneTimeOutAndIsReadAgainOnceItAnswers) {
    ASSERT_TRUE(target_->set(QStringLiteral("box"), QStringLiteral("still here")));
    const AxRef box = focusOn(QStringLiteral("box"), AxRole::TextArea);
    ASSERT_TRUE(box);
    // Shortened only after `focusOn`, which needs the patient time-out on a loaded machine.
    Accessibility::shared().setTimeout(0.5);
    const pid_t pid = pid_t(target_->pid());
    // A stopped process still exists but cannot reply, so a question to it ends only by its
    // time-out.
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(box->value(), std::nullopt);
    // One wait of 500 ms fits under this bound; two would take 1000.
    EXPECT_LT(timer.elapsed(), 900);
    timer.restart();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Accessibility::shared().focused(pid).status, AxFocus::Status::NoAnswer);
        EXPECT_EQ(box->selectedText(), std::nullopt);
    }
    // Ten questions in less than a single time-out: none of them can have waited its full 500 ms.
    EXPECT_LT(timer.elapsed(), 400);
    ::kill(pid, SIGCONT);
    Accessibility::shared().setTimeout(5.0);
    // Polled, because the program may still count as silent just after it resumes.
    EXPECT_TRUE(Desktop::waitFor([&] { return box->value() == QStringLiteral("still here"); }));
    EXPECT_EQ(Accessibility::shared().focused(pid).status, AxFocus::Status::Found);
}

// Questions asked from many threads at once are answered on the accessibility thread, each its own.
TEST_F(AtspiTest, QuestionsFromManyThreadsAtOnceAreEachAnswered) {
    ASSERT_TRUE(target_->set(QStringLiteral("box"), QStringLiteral("Hello there world")));
    const AxRef box = focusOn(QStringLiteral("box"), AxRole::TextArea);
    ASSERT_TRUE(box);
    std::atomic<int> right{0};
    std::vector<std::thread> askers;
    for (int t = 0; t < 8; ++t)
        askers.emplace_back([&] {
            for (int i = 0; i < 20; ++i)
                if (box->value() == QStringLiteral("Hello there world") && box->role() == AxRole::TextArea) ++right;
        });
    // The threads hold `box` and `right` by reference, so they must end before either goes away
    // and before the total is read.
    for (std::thread& t : askers) t.join();
    // 8 threads of 20 rounds make 160; one wrong or missing answer leaves it short.
    EXPECT_EQ(right, 160);
}

}  // namespace
