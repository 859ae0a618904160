/*
 * Drives the tools page and the how-to overlay with clicks and key presses and checks the widgets,
 * settings and hot keys that result. A changed shortcut or tool switch is written to the settings
 * and announced through parluneToolKeysChanged. The fixture answers by registering the shortcuts
 * again, and a press through hotKeys_ then adds the tool's id to fired_. Tests put the settings
 * they need in place before the page is shown. The overlay follows HowToCenter, which holds the
 * list of guides and the one being shown.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>

#include "core/AppNotices.h"
#include "input/Hotkey.h"
#include "look/KeyCap.h"
#include "look/SmallSwitch.h"
#include "pill/HowToCenter.h"
#include "pill/PillFixture.h"
#include "pill/ToolKeyRecording.h"
#include "pill/ToolKeys.h"
#include "pill/ui/HowToOverlay.h"
#include "pill/ui/PillToolsPane.h"
#include "pill/ui/ToolKeyRecorder.h"
#include "platform/Keys.h"
#include "hotkeys/GlobalShortcut.h"

namespace {
class ToolsPageTest : public PillFixture {
protected:
    void SetUp() override {
        PillFixture::SetUp();
        HowToCenter::resetForTests();
        // As the controller does: every change of shortcuts or switches registers them all again.
        QObject::connect(&AppNotices::shared(), &AppNotices::parluneToolKeysChanged, &context_,
                         [this] { ToolKeys::registerAll([this](const QString& id) { fired_ << id; }); });
    }
    void TearDown() override {
        for (int i = 0; i < ToolKeys::all().size(); ++i) GlobalShortcut::unregister(ToolKeys::firstHotKey + i);
        // A recording pauses Hotkey for longer than it runs, so the pause may still be on when a
        // test ends.
        Hotkey::setPaused(false);
        HowToCenter::resetForTests();
        PillFixture::TearDown();
    }
    QObject context_;
    QStringList fired_;
};

TEST_F(ToolsPageTest, FreshPageHasEveryToolOnWithTheTalkKeyAndNoShortcuts) {
    PillToolsPane page;
    page.show();
    ASSERT_EQ(page.rows().size(), 14);
    for (PillToolRow* row : page.rows()) {
        EXPECT_TRUE(row->toggle()->isChecked()) << row->tool().id.toStdString();
        EXPECT_DOUBLE_EQ(row->iconOpacity(), 1.0);
        // The talk row shows its keys as caps and has no recorder, so code that walks the rows
        // must expect null from recorder() here.
        if (row->tool().id == QLatin1String("talk")) {
            ASSERT_EQ(row->recorder(), nullptr);
            const QList<KeyCap*> caps = row->talkCaps()->findChildren<KeyCap*>();
            ASSERT_EQ(caps.size(), 2);
            EXPECT_EQ(caps[0]->label(), QStringLiteral("Shift"));
            EXPECT_EQ(caps[1]->label(), QStringLiteral("Super"));
        } else {
            EXPECT_TRUE(row->recorder()->caps().isEmpty());
            EXPECT_EQ(row->recorder()->setButton()->text(), QStringLiteral("Set"));
        }
    }
    EXPECT_TRUE(page.follow()->isChecked());
    page.follow()->click();
    // The fallback is true, so false can only come from a value the click stored.
    EXPECT_FALSE(Settings::shared().boolean(QStringLiteral("toolOpensApp"), true));
}

// Opening and leaving the page changes no shortcut, so nothing is registered again (and nothing logged).
TEST_F(ToolsPageTest, ShowingAndLeavingThePageRegistersNothingAgain) {
    int announced = 0;
    QObject::connect(&AppNotices::shared(), &AppNotices::parluneToolKeysChanged, &context_, [&] { ++announced; });
    {
        // The block destroys the page before the count is read, so an announcement on destruction
        // would be noticed as well. The second round covers coming back to a page that was hidden.
        PillToolsPane page;
        for (int i = 0; i < 2; ++i) {
            page.show();
            // Runs what showing the page has queued, so that a late announcement would be counted.
            QApplication::processEvents();
            page.hide();
        }
    }
    EXPECT_EQ(announced, 0);
}

TEST_F(ToolsPageTest, ATwiceStoredShortcutSaysWhichToolKeepsIt) {
    put(QStringLiteral("toolKey.crux"), QStringLiteral("custom|786432|8|C"));
    put(QStringLiteral("toolKey.print"), QStringLiteral("custom|786432|8|C"));
    PillToolsPane page;
    page.show();
    EXPECT_EQ(page.row(QStringLiteral("crux"))->recorder()->warning(), QString());
    EXPECT_EQ(page.row(QStringLiteral("print"))->recorder()->warning(),
              QStringLiteral("Crux has the same shortcut and keeps it. Pick something else."));
    // The later tool still shows the keys it has stored, though they belong to crux for now.
    EXPECT_EQ(page.row(QStringLiteral("print"))->recorder()->caps(), (QStringList{"Ctrl", "Alt", "C"}));
    // Clearing the earlier one gives the keys to the later tool, and the message goes.
    page.row(QStringLiteral("crux"))->recorder()->clearButton()->click();
    EXPECT_EQ(page.row(QStringLiteral("print"))->recorder()->warning(), QString());
    // The click was announced and the fixture registered the shortcuts again, so this press
    // reaches print.
    EXPECT_TRUE(hotKeys_.press(Keys::C, KeyFlag::Control | KeyFlag::Option));
    EXPECT_EQ(fired_, QStringList{"print"});
}

TEST_F(ToolsPageTest, SwitchingAToolOffStopsItsShortcutAtOnce) {
    put(QStringLiteral("toolKey.crux"), QStringLiteral("custom|786432|8|C"));
    // No change has been announced yet, so the first registration is made by hand.
    ToolKeys::registerAll([this](const QString& id) { fired_ << id; });
    PillToolsPane page;
    page.show();
    PillToolRow* crux = page.row(QStringLiteral("crux"));
    EXPECT_EQ(crux->recorder()->caps(), (QStringList{"Ctrl", "Alt", "C"}));
    ASSERT_TRUE(hotKeys_.press(Keys::C, KeyFlag::Control | KeyFlag::Option));
    crux->toggle()->click();
    EXPECT_FALSE(Settings::shared().boolean(QStringLiteral("pillTool.crux"), true));
    // In Qt isVisible is also false when a parent is hidden, so this tells something only because
    // the page itself is showing.
    EXPECT_FALSE(crux->recorder()->isVisible());
    EXPECT_DOUBLE_EQ(crux->iconOpacity(), 0.35);
    // The same press worked before the click, so the switch alone took the hot key away.
    EXPECT_FALSE(hotKeys_.press(Keys::C, KeyFlag::Control | KeyFlag::Option));
    EXPECT_EQ(fired_, QStringList{"crux"});
    // Shown again, the row reads its switch from the settings.
    put(QStringLiteral("pillTool.crux"), true);
    page.hide();
    page.show();
    EXPECT_TRUE(crux->toggle()->isChecked());
    EXPECT_TRUE(crux->recorder()->isVisible());
}

TEST_F(ToolsPageTest, RecordingATapOfControlAltFromTheRow) {
    PillToolsPane page;
    page.show();
    ToolKeyRecorder* rec = page.row(QStringLiteral("proofread"))->recorder();
    rec->setButton()->click();
    EXPECT_EQ(rec->chip(), QStringLiteral("Do the shortcut…"));
    keys_.press(Keys::Control);
    EXPECT_EQ(rec->chip(), QStringLiteral("Ctrl"));
    keys_.press(Keys::Option);
    // The keys come up in the reverse order of the press; the chord is made of those that were
    // down together.
    keys_.release(Keys::Option);
    keys_.release(Keys::Control);
    EXPECT_EQ(Settings::shared().string(QStringLiteral("toolKey.proofread")), QStringLiteral("tap|786432"));
    EXPECT_EQ(rec->caps(), (QStringList{"Ctrl", "Alt"}));
    EXPECT_EQ(rec->kind(), QStringLiteral("together"));
    EXPECT_EQ(rec->setButton()->text(), QStringLiteral("Change"));
    EXPECT_TRUE(TestHome::logLines().contains(QStringLiteral("shortcut set: proofread = Ctrl + Alt")));

    // A refusal stays under the control while recording goes on; the ✕ clears the shortcut.
    ToolKeyRecorder* crux = page.row(QStringLiteral("crux"))->recorder();
    crux->setButton()->click();
    keys_.press(Keys::Control);
    keys_.press(Keys::Option);
    keys_.release(Keys::Control);
    keys_.release(Keys::Option);
    EXPECT_EQ(crux->warning(), QStringLiteral("That's already Proofread."));
    // The refused chord was not stored, so cancelling leaves crux without caps, and Proofread
    // still has its shortcut to clear below.
    crux->cancelButton()->click();
    EXPECT_TRUE(crux->caps().isEmpty());
    rec->clearButton()->click();
    // The fallback x would come back if the setting were missing: clearing stores an empty text
    // and does not remove the entry.
    EXPECT_EQ(Settings::shared().string(QStringLiteral("toolKey.proofread"), QStringLiteral("x")), QString());
    EXPECT_TRUE(rec->caps().isEmpty());
}

TEST_F(ToolsPageTest, KeysTypedWhileRecordingDoNotPressOurButtons) {
    PillToolsPane page;
    page.show();
    ToolKeyRecorder* rec = page.row(QStringLiteral("shot"))->recorder();
    rec->setButton()->click();
    // Qt clicks a focused button on Space. Here that would cancel the recording, so the key must
    // not get through to the button while recording is on.
    rec->cancelButton()->setFocus();
    QTest::keyClick(rec->cancelButton(), Qt::Key_Space);
    EXPECT_TRUE(rec->recording().recording());
    // Leaving the page stops the recording and gives the keys back.
    page.hide();
    EXPECT_FALSE(rec->recording().recording());
}

TEST_F(ToolsPageTest, HelpButtonOpensThatToolsGuideAlone) {
    PillToolsPane page;
    page.show();
    page.row(QStringLiteral("crux"))->help()->click();
    EXPECT_EQ(HowToCenter::shared().showing(), QStringList{"crux"});
    page.row(QStringLiteral("today"))->help()->click();
    EXPECT_FALSE(HowToCenter::shared().guide());  // no guide: nothing is drawn
}

TEST_F(ToolsPageTest, OverlayWalksTheGuidesWithTheKeysAsSet) {
    // Neither value is the default, so the step texts below can only match if they are built from
    // the settings.
    put(QStringLiteral("hotkey"), QStringLiteral("rightOption"));
    put(QStringLiteral("toolKey.pill"), QStringLiteral("tap|786432"));
    QWidget window;
    window.resize(1000, 700);
    HowToOverlay overlay(HowToCenter::shared(), &window);
    window.show();
    EXPECT_FALSE(overlay.isVisible());

    // The tabs follow the order of this list and shownTool counts in it: 0 is the pill, 1 is talk.
    HowToCenter::shared().show({"pill", "talk"});
    ASSERT_TRUE(overlay.isVisible());
    EXPECT_EQ(overlay.tabs(), (QStringList{"The pill", "Record"}));
    EXPECT_EQ(overlay.caption(), QStringLiteral("STEP 1 OF 3"));
    EXPECT_TRUE(overlay.stepDetail().contains(QStringLiteral("tap Ctrl + Alt once")));
    // The first step has nothing to go back to, and backButton returns null there, so the test
    // asks for the button anew after moving on.
    EXPECT_EQ(overlay.backButton(), nullptr);
    EXPECT_TRUE(overlay.tip().isEmpty());

    overlay.markers()[2]->click();  // straight to the last step
    EXPECT_EQ(overlay.caption(), QStringLiteral("STEP 3 OF 3"));
    EXPECT_FALSE(overlay.tip().isEmpty());
    // On the last step of a guide with another one after it, the forward button names that next
    // guide.
    EXPECT_EQ(overlay.forwardButton()->text(), QStringLiteral("Next: Record"));
    overlay.backButton()->click();
    EXPECT_EQ(overlay.caption(), QStringLiteral("STEP 2 OF 3"));
    // From step 2, the first Return goes to step 3 and the second on to the first step of the next
    // guide.
    QTest::keyClick(&overlay, Qt::Key_Return);
    QTest::keyClick(&overlay, Qt::Key_Return);
    EXPECT_EQ(HowToCenter::shared().shownTool(), 1);
    EXPECT_EQ(overlay.stepTitle(), QStringLiteral("Click where you want to write"));
    overlay.forwardButton()->click();
    EXPECT_EQ(overlay.stepTitle(), QStringLiteral("Hold Right Alt and talk"));
    QTest::keyClick(&overlay, Qt::Key_Escape);
    // Closing may take a moment, so events are served for up to two seconds until the overlay is
    // hidden.
    EXPECT_TRUE(QTest::qWaitFor([&] { return overlay.isHidden(); }, 2000));

    // One guide: a title, no tabs; a click on the backdrop closes it.
    HowToCenter::shared().show({"crux"});
    EXPECT_TRUE(overlay.tabs().isEmpty());
    EXPECT_EQ(overlay.header(), QStringLiteral("How to use Crux"));
    // The point lies in the top left corner, away from the guide itself.
    QTest::mouseClick(&overlay, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(QTest::qWaitFor([&] { return overlay.isHidden(); }, 2000));
}
}  // namespace
