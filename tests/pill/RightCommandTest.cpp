#include <gtest/gtest.h>

#include "pill/PillFixture.h"
#include "pill/RightCommand.h"
#include "pill/ToolKeys.h"
#include "platform/Keys.h"

namespace {
class RightCommandTest : public PillFixture {
protected:
    void SetUp() override {
        PillFixture::SetUp();
        put(QStringLiteral("toolKey.proofread"), QStringLiteral("tap|786432"));
        put(QStringLiteral("toolKey.crux"), QStringLiteral("twice|524288"));
        put(QStringLiteral("toolKey.shot"), QStringLiteral("tap|1179648"));  // Shift + Super, which never fires
        RightCommand::shared().set({}, [this](const QString& id) { fired_ << id; });
    }
    // Presses the keys in order, waits `held` seconds, lets them go in reverse order.
    void chord(std::initializer_list<quint16> keys, double held = 0.1) {
        for (quint16 k : keys) keys_.press(k);
        clock_.advance(held);
        for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) keys_.release(*it);
    }
    QStringList fired_;
};

TEST_F(RightCommandTest, AChordTappedInTimeFiresOnceAndHeldTooLongNothing) {
    chord({Keys::Control, Keys::Option}, 0.5);
    EXPECT_EQ(fired_, QStringList{"proofread"});
    EXPECT_TRUE(TestHome::logLines().contains(QStringLiteral("tap Ctrl + Alt: proofread")));
    chord({Keys::Control, Keys::Option}, 0.6);
    EXPECT_EQ(fired_.size(), 1);
}

// Every change of a shortcut or a tool switch sets the watcher again; its state is logged when it
// changes, not once per setting.
TEST_F(RightCommandTest, TheWatchedStateIsLoggedOnceUntilItChanges) {
    const auto lines = [] { return TestHome::logLinesStarting(QStringLiteral("tool keys: double-tap")); };
    ASSERT_EQ(lines().size(), 1);
    for (int i = 0; i < 14; ++i) RightCommand::shared().set({}, [](const QString&) {});
    EXPECT_EQ(lines().size(), 1);
    RightCommand::shared().set({{Keys::P, QStringLiteral("proofread")}}, [](const QString&) {});
    RightCommand::shared().set({{Keys::P, QStringLiteral("proofread")}}, [](const QString&) {});
    ASSERT_EQ(lines().size(), 2);
    EXPECT_TRUE(lines()[1].contains(QStringLiteral("· 1 right-Super shortcuts ·"))) << lines()[1].toStdString();
}

TEST_F(RightCommandTest, AKeyOrClickDuringTheChordSpoilsIt) {
    keys_.press(Keys::Control);
    keys_.press(Keys::Option);
    keys_.tap(Keys::P);
    keys_.release(Keys::Option);
    keys_.release(Keys::Control);
    keys_.press(Keys::Control);
    keys_.press(Keys::Option);
    pointer_.click();
    keys_.release(Keys::Option);
    keys_.release(Keys::Control);
    EXPECT_TRUE(fired_.isEmpty());
}

TEST_F(RightCommandTest, ChordsWithShiftNeverFire) {
    chord({Keys::Shift, Keys::Command});
    EXPECT_TRUE(fired_.isEmpty());
}

TEST_F(RightCommandTest, DoubleTapsWithinHalfASecond) {
    struct Case {
        double gap;  // between the end of the first tap and the end of the second
        int fires;
    };
    for (const Case c : {Case{0.3, 1}, Case{0.5, 0}, Case{0.45, 1}}) {
        fired_.clear();
        clock_.advance(2);
        chord({Keys::Option}, 0.05);
        clock_.advance(c.gap - 0.05);
        chord({Keys::Option}, 0.05);
        EXPECT_EQ(fired_.size(), c.fires) << c.gap;
    }
}

TEST_F(RightCommandTest, ThreeQuickTapsFireOnceAndAKeyBetweenTapsBreaksThem) {
    for (int i = 0; i < 3; ++i) {
        chord({Keys::Option}, 0.05);
        clock_.advance(0.1);
    }
    EXPECT_EQ(fired_, QStringList{"crux"});
    clock_.advance(2);
    chord({Keys::Option}, 0.05);
    keys_.tap(Keys::A);
    chord({Keys::Option}, 0.05);
    EXPECT_EQ(fired_.size(), 1);
}

TEST_F(RightCommandTest, TheOpenTrayTakesLoneTapsSoTheyNeverStartADoubleTap) {
    QList<quint64> tray;
    RightCommand::shared().trayModifier = [&](quint64 flag) {
        tray << flag;
        return true;
    };
    chord({Keys::Option}, 0.05);
    chord({Keys::Option}, 0.05);
    EXPECT_EQ(tray, (QList<quint64>{KeyFlag::Option, KeyFlag::Option}));
    EXPECT_TRUE(fired_.isEmpty());
}

TEST_F(RightCommandTest, TrayLettersArePickedAndSpoilNoChord) {
    QList<quint16> asked;
    RightCommand::shared().trayLetter = [&](quint16 code) {
        asked << code;
        return code == Keys::C;
    };
    keys_.tap(Keys::C);
    EXPECT_TRUE(TestHome::logLines().contains(QStringLiteral("pill letter 8: picked")));
    keys_.press(Keys::Control);
    keys_.tap(Keys::S);  // Control held: not a letter for the tray
    keys_.release(Keys::Control);
    EXPECT_EQ(asked, QList<quint16>{Keys::C});
    // A picked letter inside a lone Super tap leaves it a tap.
    QList<quint64> taps;
    RightCommand::shared().trayModifier = [&](quint64 flag) {
        taps << flag;
        return true;
    };
    keys_.press(Keys::Shift);
    keys_.tap(Keys::C);
    keys_.release(Keys::Shift);
    EXPECT_EQ(taps, QList<quint64>{KeyFlag::Shift});
}

TEST_F(RightCommandTest, RightSuperKeysFireOncePerPressAndOnlyAlone) {
    RightCommand::shared().set({{Keys::P, QStringLiteral("crux")}}, [this](const QString& id) { fired_ << id; });
    ASSERT_EQ(keys_.swallowed().size(), 1);
    EXPECT_EQ(keys_.swallowed()[0].flags, KeyFlag::Command);
    keys_.press(Keys::RightCommand);
    keys_.press(Keys::P);
    keys_.press(Keys::P);  // auto-repeat
    keys_.release(Keys::P);
    clock_.advance(0.01);
    EXPECT_EQ(fired_, QStringList{"crux"});
    keys_.release(Keys::RightCommand);  // the swallowed key spoilt nothing: a lone Super tap
    keys_.press(Keys::Command);
    keys_.tap(Keys::P);
    keys_.release(Keys::Command);
    keys_.press(Keys::RightCommand);
    keys_.press(Keys::Shift);
    keys_.tap(Keys::P);
    keys_.release(Keys::Shift);
    keys_.release(Keys::RightCommand);
    clock_.advance(0.01);
    EXPECT_EQ(fired_, QStringList{"crux"});
}

TEST_F(RightCommandTest, PausedNothingFires) {
    RightCommand::shared().paused = true;
    chord({Keys::Control, Keys::Option});
    chord({Keys::Option}, 0.05);
    chord({Keys::Option}, 0.05);
    EXPECT_TRUE(fired_.isEmpty());
    RightCommand::shared().paused = false;
    chord({Keys::Control, Keys::Option});
    EXPECT_EQ(fired_, QStringList{"proofread"});
}

TEST_F(RightCommandTest, SelfCheckIsWrittenOnceAfterTwentyPresses) {
    for (int i = 0; i < 45; ++i) keys_.tap(Keys::H);
    int lines = 0;
    for (const QString& line : TestHome::logLines())
        lines += line == QStringLiteral("tool keys self-check: 20 of 20 key presses reached the watcher");
    EXPECT_EQ(lines, 1);
}

TEST_F(RightCommandTest, TakenLettersAreGivenBack) {
    RightCommand::shared().takeLetters({Keys::A, Keys::C});
    EXPECT_EQ(keys_.swallowed().size(), 4);  // each with and without Shift
    RightCommand::shared().takeLetters({});
    EXPECT_TRUE(keys_.swallowed().isEmpty());
}

}  // namespace
