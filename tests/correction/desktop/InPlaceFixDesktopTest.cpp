// Replacing a word already typed into the target application, through the real services.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "correction/InPlaceFix.h"
#include "input/Paster.h"
#include "platform/Apps.h"
#include "support/Desktop.h"
#include "support/TargetApp.h"
#include "support/TestHome.h"

namespace {

using InPlaceFix::Result;

class InPlaceFixDesktopTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        InPlaceFix::resetForTests();
        desktop_ = Desktop::current();
        ASSERT_NE(desktop_, nullptr);
        target_ = desktop_->target();
        ASSERT_NE(target_, nullptr) << desktop_->error().toStdString();
        ASSERT_TRUE(Desktop::waitFor([&] {
            app_ = Apps::shared().frontmost();
            return app_ && app_->pid == target_->pid();
        }));
        ASSERT_TRUE(target_->send(QStringLiteral("focus box")));
    }
    void TearDown() override {
        if (Paster::restorePending()) Desktop::waitFor([] { return !Paster::restorePending(); });
        InPlaceFix::resetForTests();
    }
    // The box holds `text` with the caret at its end, as after Parlune typed it.
    void typed(const QString& text) {
        ASSERT_TRUE(target_->set(QStringLiteral("box"), text));
        ASSERT_TRUE(target_->send(QStringLiteral("select %1 %1").arg(text.size())));
    }
    std::optional<Result> fix(const QString& heard, const QString& right, const QString& pasted,
                              const QDateTime& pastedAt = QDateTime::currentDateTimeUtc()) {
        std::optional<Result> result;
        InPlaceFix::apply(heard, right, pasted, app_, pastedAt, [&](Result r) { result = r; });
        Desktop::waitFor([&] {
            QCoreApplication::processEvents();
            return result.has_value();
        });
        return result;
    }

    Desktop* desktop_ = nullptr;
    TargetApp* target_ = nullptr;
    std::optional<RunningApp> app_;
};

TEST_F(InPlaceFixDesktopTest, AccessibilityReplacesTheWordInTheTargetsBox) {
    typed(QStringLiteral("Dear Sam, I use olama daily. "));
    EXPECT_EQ(fix(QStringLiteral("olama"), QStringLiteral("ollama"), QStringLiteral("I use olama daily. ")),
              Result::accessibility);
    EXPECT_TRUE(target_->waitFor([](const TargetState& s) { return s.box == "Dear Sam, I use ollama daily. "; }))
        << target_->state().box.toStdString();
}

TEST_F(InPlaceFixDesktopTest, TwoPicksInARowBothLand) {
    typed(QStringLiteral("I use olama with cooper netties. "));
    std::optional<Result> first, second;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    InPlaceFix::apply(QStringLiteral("olama"), QStringLiteral("Ollama"),
                      QStringLiteral("I use olama with cooper netties. "), app_, now, [&](Result r) { first = r; });
    InPlaceFix::apply(QStringLiteral("cooper netties"), QStringLiteral("Kubernetes"),
                      QStringLiteral("I use Ollama with cooper netties. "), app_, now, [&](Result r) { second = r; });
    Desktop::waitFor([&] {
        QCoreApplication::processEvents();
        return second.has_value();
    });
    EXPECT_EQ(first, Result::accessibility);
    EXPECT_EQ(second, Result::accessibility);
    EXPECT_TRUE(target_->waitFor([](const TargetState& s) { return s.box == "I use Ollama with Kubernetes. "; }))
        << target_->state().box.toStdString();
}

TEST_F(InPlaceFixDesktopTest, AWordNotInThePasteTouchesNothing) {
    typed(QStringLiteral("the olamas run "));
    ASSERT_TRUE(desktop_->setClipboardElsewhere(QStringLiteral("orig")));
    EXPECT_EQ(fix(QStringLiteral("olama"), QStringLiteral("ollama"), QStringLiteral("the olamas run ")),
              Result::notFound);
    EXPECT_EQ(target_->state().box, "the olamas run ");
    EXPECT_EQ(desktop_->clipboardText(), QStringLiteral("orig"));
}

TEST_F(InPlaceFixDesktopTest, AChangedBoxAfterAClickLeavesTheFixOnTheClipboard) {
    typed(QStringLiteral("I use llama daily. "));  // the user changed the word
    InPlaceFix::noteOutsideInput({InPlaceFix::OutsideInput::Kind::leftClick, 0, 0});
    EXPECT_EQ(fix(QStringLiteral("olama"), QStringLiteral("ollama"), QStringLiteral("I use olama daily. "),
                  QDateTime::currentDateTimeUtc().addSecs(-5)),
              Result::copied);
    EXPECT_EQ(target_->state().box, "I use llama daily. ");
    EXPECT_EQ(desktop_->clipboardText(), QStringLiteral("I use ollama daily. "));
}

TEST_F(InPlaceFixDesktopTest, WhenAccessibilityCannotFindThePasteKeysFixTheWord) {
    // The application collapsed a double blank and dropped the trailing one: accessibility finds no
    // exact copy of the paste, and the keys select, check and replace the word before the caret.
    typed(QStringLiteral("I use olama daily."));
    EXPECT_EQ(fix(QStringLiteral("olama"), QStringLiteral("ollama"), QStringLiteral("I  use olama daily. ")),
              Result::keystrokes);
    EXPECT_TRUE(target_->waitFor([](const TargetState& s) { return s.box == "I use ollama daily."; }))
        << target_->state().box.toStdString();
}

}  // namespace
