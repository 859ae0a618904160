// The tray menu's contents for given states, and the actions behind its items.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>

#include "app/AppDelegate.h"
#include "app/Menus.h"
#include "app/ui/Dialogs.h"
#include "app/ui/StatusMenu.h"
#include "core/CaptureStore.h"
#include "core/Settings.h"
#include "core/WordStore.h"
#include "input/Hotkey.h"
#include "input/ui/HUD.h"
#include "support/ScriptedKeyWatch.h"
#include "support/ScriptedPermissions.h"
#include "support/TestHome.h"

namespace {

Capture capture(const QString& text, int n = 0) {
    Capture c;
    c.id = QUuid::createUuid();
    c.at = QDateTime::currentDateTimeUtc().addSecs(-n);
    c.app = "Editor";
    c.raw = "heard " + text;
    c.text = text;
    c.mode = "groom";
    return c;
}

QStringList titles(const QMenu& menu) {
    QStringList out;
    for (const QAction* a : menu.actions()) out << (a->isSeparator() ? QStringLiteral("--") : a->text());
    return out;
}

QMenu* submenu(const QMenu& menu, const QString& startsWith) {
    for (QAction* a : menu.actions())
        if (a->menu() && a->text().startsWith(startsWith)) return a->menu();
    return nullptr;
}

QAction* action(const QMenu& menu, const QString& title) {
    for (QAction* a : menu.actions())
        if (a->text() == title) return a;
    return nullptr;
}

class StatusMenuTest : public HomeTest {
protected:
    StatusMenu::Model model() {
        StatusMenu::Model m;
        m.talkKeyName = "Shift + Super";
        m.languages = StatusMenu::languages();
        return m;
    }
    QMenu menu;
    StatusMenu::Actions actions;
};

TEST_F(StatusMenuTest, ListsTheSixNewestCapturesCutTo60Characters) {
    StatusMenu::Model m = model();
    const QString sixty = QString(60, 'a');
    const QString sixtyOne = QString(61, 'b');
    m.captures = {capture(sixty), capture(sixtyOne)};
    for (int i = 0; i < 5; ++i) m.captures << capture(QStringLiteral("older %1").arg(i), i + 1);
    QString copied;
    actions.copyCapture = [&copied](const QString& text) { copied = text; };
    StatusMenu::fill(menu, m, actions);

    const QStringList all = titles(menu);
    const qsizetype heading = all.indexOf("Recent · click to copy");
    ASSERT_GE(heading, 0);
    EXPECT_EQ(all.mid(heading + 1, 7), (QStringList{sixty, QString(57, 'b') + "…", "older 0", "older 1", "older 2",
                                                    "older 3", "Fix the last one (teaches your words)…"}))
        << "six at most, the seventh is left out";
    QAction* cut = action(menu, QString(57, 'b') + "…");
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->toolTip(), "Editor · groom\nHeard: heard " + sixtyOne);
    cut->trigger();
    EXPECT_EQ(copied, sixtyOne) << "the whole text is copied";
}

TEST_F(StatusMenuTest, CutCountsCharactersAsTheyAreSeen) {
    const QString flags = QString("🇮🇹").repeated(61);  // two code points, four UTF-16 units each
    EXPECT_EQ(StatusMenu::captureTitle(flags), QString("🇮🇹").repeated(57) + "…");
    EXPECT_EQ(StatusMenu::captureTitle(QString("é").repeated(60)), QString("é").repeated(60));
}

TEST_F(StatusMenuTest, EmptyArchiveAndNoShortcutsAndMissingPermissions) {
    StatusMenu::fill(menu, model(), actions);
    const QStringList all = titles(menu);
    EXPECT_TRUE(all.contains("No captures yet"));
    EXPECT_FALSE(all.contains("Recent · click to copy"));
    EXPECT_TRUE(all.contains("Highlight text, then the pill to proofread · the pill for the crux"));
    EXPECT_TRUE(all.contains("Grab text from the screen   "));
    EXPECT_TRUE(all.contains("Screenshot an area   "));
    EXPECT_TRUE(all.contains("Record the screen…   "));
    EXPECT_TRUE(all.contains("⚠︎ Allow the microphone…"));
    EXPECT_TRUE(all.contains("⚠︎ Allow Accessibility (to type into apps)…"));
    EXPECT_FALSE(all.contains("Check for updates…")) << "no feed configured";
    EXPECT_TRUE(all.contains("Hold Shift + Super to talk · tap for tools · double-tap for hands-free"));
    EXPECT_EQ(all.first(), "Open Parlune");
    EXPECT_EQ(all.last(), "Quit Parlune");
}

TEST_F(StatusMenuTest, ShortcutsPermissionsAndScreenRecordingChangeTheTitles) {
    StatusMenu::Model m = model();
    m.shortcut = [](const QString& tool) { return tool == "proofread" ? QString("Super P") : QString(); };
    m.micAllowed = m.typingAllowed = true;
    m.screenRecording = true;
    m.updatesConfigured = true;
    m.wordCount = 4;
    StatusMenu::fill(menu, m, actions);
    const QStringList all = titles(menu);
    EXPECT_TRUE(all.contains("Highlight text, then Super P to proofread · the pill for the crux"));
    EXPECT_TRUE(all.contains("Stop the screen recording"));
    EXPECT_FALSE(all.contains("⚠︎ Allow the microphone…"));
    EXPECT_FALSE(all.contains("⚠︎ Allow Accessibility (to type into apps)…"));
    EXPECT_TRUE(all.contains("Check for updates…"));
    EXPECT_TRUE(all.contains("My words (4)…"));
}

TEST_F(StatusMenuTest, CustomTalkKeyIsShownCheckedAndDisabled) {
    StatusMenu::Model m = model();
    m.talkKeyRaw = "custom|1048576|40|K";
    m.talkKeyName = "Super + K";
    StatusMenu::fill(menu, m, actions);
    QMenu* keys = submenu(menu, "Talk key");
    ASSERT_TRUE(keys);
    // No Fn: it sends no key event on this system.
    EXPECT_EQ(titles(*keys),
              (QStringList{"Shift + Super", "Right Alt", "Your own: Super + K", "--", "Choose any key…"}));
    for (const QAction* a : keys->actions().mid(0, 2)) EXPECT_FALSE(a->isChecked()) << a->text().toStdString();
    const QAction* own = action(*keys, "Your own: Super + K");
    EXPECT_TRUE(own->isChecked());
    EXPECT_FALSE(own->isEnabled());
}

TEST_F(StatusMenuTest, ModesAndTranslationAreCheckedFromTheSettings) {
    StatusMenu::Model m = model();
    m.autoMode = "punctuate";
    m.translateTo = "German";
    StatusMenu::fill(menu, m, actions);
    QMenu* modes = submenu(menu, "After you talk");
    ASSERT_TRUE(modes);
    EXPECT_TRUE(action(*modes, "Punctuate")->isChecked());
    EXPECT_FALSE(action(*modes, "Groom (better wording)")->isChecked());
    QMenu* translate = submenu(menu, "Translate to: German");
    ASSERT_TRUE(translate);
    EXPECT_EQ(translate->actions().size(), 10);
    EXPECT_TRUE(action(*translate, "German")->isChecked());
    EXPECT_FALSE(action(*translate, "Off")->isChecked());
}

class MenuActionsTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        CaptureStore::resetForTests();  // the archive of this case's home, not an earlier case's
        KeyWatch::setShared(&keys);
        delegate = std::make_unique<AppDelegate>(mic, typing);
    }
    void TearDown() override {
        Dialogs::setResponder({});
        delegate.reset();
        KeyWatch::setShared(nullptr);
    }
    QString status() { return delegate->hud().label()->text(); }

    ScriptedKeyWatch keys;
    ScriptedMicrophoneAccess mic;
    ScriptedTypingAccess typing;
    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(MenuActionsTest, TranslateOffStoresTheEmptyStringAndReadsBackAsNone) {
    Menus& menus = delegate->menus();
    menus.setTranslate("Greek");
    EXPECT_EQ(delegate->translateTo(), std::optional<QString>("Greek"));
    QMenu menu;
    menus.menuNeedsUpdate(menu);
    QMenu* translate = submenu(menu, "Translate to: Greek");
    ASSERT_TRUE(translate);
    action(*translate, "Off")->trigger();
    EXPECT_EQ(Settings::shared().value("translateTo").toString(), "");
    EXPECT_TRUE(Settings::shared().contains("translateTo"));
    EXPECT_EQ(delegate->translateTo(), std::nullopt);
    menus.menuNeedsUpdate(menu);
    EXPECT_TRUE(submenu(menu, "Translate to: Off"));
}

TEST_F(MenuActionsTest, FixLastWithAnEmptyArchiveSaysSo) {
    bool asked = false;
    Dialogs::setResponder([&asked](QDialog&) { return asked = true; });
    delegate->menus().fixLast();
    EXPECT_FALSE(asked);
    EXPECT_EQ(status(), "Nothing to fix yet");
    EXPECT_TRUE(delegate->hud().panel()->isVisible());
    EXPECT_EQ(TestHome::logLinesStarting("fix the last one"), QStringList{"fix the last one: nothing to fix yet"});
}

TEST_F(MenuActionsTest, FixLastTeachesTheChangedWordAndCopiesTheText) {
    CaptureStore::shared().add(capture("I met plum quest at noon"));
    QApplication::processEvents();
    Dialogs::setResponder([](QDialog& dialog) {
        auto* field = dialog.findChild<QPlainTextEdit*>("fixText");
        EXPECT_EQ(field->toPlainText(), "I met plum quest at noon");
        field->setPlainText("I met Plumquist at noon");
        return true;
    });
    delegate->menus().fixLast();
    EXPECT_EQ(status(), "Learned: \"plum quest\" → Plumquist");
    EXPECT_EQ(QApplication::clipboard()->text(), "I met Plumquist at noon");
    EXPECT_EQ(CaptureStore::shared().captures().first().text, "I met plum quest at noon") << "archive unchanged";
}

TEST_F(MenuActionsTest, FixLastWithNothingToLearnOnlyCopies) {
    CaptureStore::shared().add(capture("see you at noon"));
    QApplication::processEvents();
    Dialogs::setResponder([](QDialog& dialog) {
        dialog.findChild<QPlainTextEdit*>("fixText")->setPlainText("see you at noon, then");
        return true;
    });
    delegate->menus().fixLast();
    EXPECT_EQ(status(), "Fixed text copied");
    EXPECT_EQ(QApplication::clipboard()->text(), "see you at noon, then");
}

TEST_F(MenuActionsTest, TeachWordPassesBothFields) {
    Dialogs::setResponder([](QDialog& dialog) {
        dialog.findChild<QLineEdit*>("word")->setText("Plumquist");
        dialog.findChild<QLineEdit*>("heardAs")->setText("Plum Quest");
        return true;
    });
    delegate->menus().teachWord();
    const QList<Word> words = WordStore::shared().words();
    const auto found = std::find_if(words.begin(), words.end(), [](const Word& w) { return w.word == "Plumquist"; });
    ASSERT_NE(found, words.end());
    EXPECT_EQ(found->heardAs, QStringList{"plum quest"});
}

}  // namespace
