// Watching highlights on the desktop rig: text selected from the keyboard in the tests' target program
// is read through the accessibility bus and nudged or offered by its length.
#include <gtest/gtest.h>

#include "app/HighlightWatch.h"
#include "app/fixes/ToneOffers.h"
#include "app/seams/FixSeams.h"
#include "core/LiveState.h"
#include "pill/DockPill.h"
#include "support/Desktop.h"
#include "support/TargetApp.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"
#include "support/XDriver.h"

namespace {

class RecordingTools : public ToneOfferer {
public:
    void offerTones(const QString& text, const std::optional<RunningApp>&, const QDateTime& pastedAt, bool selected,
                    const QString& title) override {
        offers << text;
        titles << title;
        EXPECT_TRUE(selected);
        EXPECT_LT(pastedAt.toSecsSinceEpoch(), 60);  // as pasted long ago
    }
    bool massageAsking() const override { return false; }
    QStringList offers, titles;
};

class HighlightDesktopTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        LiveState::shared().refreshPermissions(true, true);
        target_ = Desktop::current()->target();
        ASSERT_TRUE(target_) << Desktop::current()->error().toStdString();
        watch_.watchHighlights();
    }
    // Puts `words` words in the box and selects them all but the last letter, then Shift+Right takes it
    // too: the key released with Shift held is what the watch notices.
    void highlight(int words) {
        QStringList list;
        for (int i = 0; i < words; ++i) list << QStringLiteral("word%1").arg(i);
        const QString text = list.join(u' ');
        ASSERT_TRUE(target_->set(QStringLiteral("box"), text));
        ASSERT_TRUE(target_->send(QStringLiteral("select 0 %1").arg(text.size() - 1)));
        ASSERT_TRUE(XDriver::xdotool({"key", "shift+Right"}));
        ASSERT_TRUE(target_->waitFor([&](const TargetState& s) { return s.selectionEnd == text.size(); }));
    }
    // The debounce, the read and the decision have had their time.
    void settle() {
        QElapsedTimer t;
        t.start();
        waitServing([&] { return t.elapsed() > 1500; }, 5);
    }
    TargetApp* target_ = nullptr;
    DockPill pill_;
    FixBarSeam fixer_;
    RecordingTools tools_;
    QString lastOffered_;
    HighlightWatch watch_{{[] { return true; }, pill_, fixer_, tools_, lastOffered_}};
};

TEST_F(HighlightDesktopTest, SevenWordsDoNothingEightAreOfferedTwentyAlsoNudge) {
    highlight(7);
    settle();
    EXPECT_TRUE(tools_.offers.isEmpty());
    EXPECT_EQ(pill_.nudge(), std::nullopt);

    highlight(8);
    ASSERT_TRUE(waitServing([&] { return !tools_.offers.isEmpty(); }, 15))
        << TestHome::logLines().join('\n').toStdString();
    EXPECT_EQ(tools_.titles, QStringList{"Highlighted 8 words"});
    EXPECT_EQ(pill_.nudge(), std::nullopt);
    bool logged = false;
    for (const QString& line : TestHome::logLines())
        logged |= line.startsWith("highlight: 8 words in ") && line.endsWith(" · offered Massage");
    EXPECT_TRUE(logged);

    highlight(20);
    ASSERT_TRUE(waitServing([&] { return tools_.offers.size() == 2; }, 15));
    EXPECT_EQ(pill_.nudge(), QStringLiteral("Proofread or Massage this · "));
}

TEST_F(HighlightDesktopTest, TheSameHighlightIsOfferedOnce) {
    highlight(9);
    ASSERT_TRUE(waitServing([&] { return tools_.offers.size() == 1; }, 15));
    ASSERT_TRUE(XDriver::xdotool({"key", "shift+Right"}));  // nothing more to take: the same highlight
    settle();
    EXPECT_EQ(tools_.offers.size(), 1);
}

}  // namespace
