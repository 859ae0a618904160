#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include "core/AppNotices.h"
#include "core/CaptureStore.h"
#include "core/LiveState.h"
#include "core/Session.h"
#include "core/Settings.h"
#include "core/WordStore.h"
#include "correction/ui/MisheardBox.h"
#include "look/MassageHands.h"
#include "look/OnOffSwitch.h"
#include "look/SweepingBroom.h"
#include "look/Theme.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"
#include "vocabulary/VocabStore.h"
#include "window/ui/ArchiveList.h"
#include "window/ui/CaptureEditor.h"
#include "window/ui/HomeCards.h"
#include "window/ui/HomePane.h"

namespace {

class HomePaneTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        Settings::shared().resetForTests();
        const QString root = TestHome::root();
        QDir(root).mkpath("audio");
        store = std::make_unique<CaptureStore>(root + "/captures.json", root + "/history.md", root + "/audio");
        words = std::make_unique<WordStore>(root + "/words.json");
    }
    void TearDown() override {
        home.reset();
        CaptureStore::waitForWrites();
    }
    Capture add(const QString& text, const QDateTime& at, const QString& mode = "groom") {
        Capture c;
        c.id = QUuid::createUuid();
        c.at = at;
        c.app = "Notes";
        c.raw = text;
        c.text = text;
        c.mode = mode;
        store->add(c);
        return c;
    }
    void open() {
        home = std::make_unique<HomePane>(*store, *words, live);
        home->resize(980, 700);
        home->show();
    }
    ArchiveList& list() { return *home->archive(); }
    // The pointer moved over the list to `at`, as the desktop reports it.
    void hover(const QPoint& at) {
        QMouseEvent move(QEvent::MouseMove, at, list().mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&list(), &move);
    }

    ManualClock clock{QDateTime(QDate(2026, 3, 12), QTime(15, 0)).toUTC()};
    LiveState live;
    std::unique_ptr<CaptureStore> store;
    std::unique_ptr<WordStore> words;
    std::unique_ptr<HomePane> home;
};

TEST_F(HomePaneTest, AnEmptyArchiveSaysNothingHereYet) {
    open();
    EXPECT_EQ(home->notice(), "Nothing here yet");
    EXPECT_EQ(list().groupCount(), 0);
    EXPECT_EQ(home->tileValues(), QStringList({"0", "0", "–", "0 min"}));
    EXPECT_TRUE(home->greeting()->text().startsWith("Welcome back, "));
}

TEST_F(HomePaneTest, TheArchiveIsGroupedByDayAndSearchedAsTyped) {
    const QDateTime now = clock.now();
    add("older note about milk", now.addDays(-1));
    add("a proofread one", now, "proofread");
    add("buy milk today", now);
    open();
    EXPECT_EQ(list().labels(), QStringList({"Today", "Yesterday"}));
    EXPECT_EQ(list().listed().size(), 2);    // the proofread capture is not listed
    EXPECT_EQ(home->tileValues()[1], "10");  // but counted

    QTest::keyClicks(home->search(), " MILK ");
    EXPECT_EQ(list().listed().size(), 2);
    EXPECT_TRUE(home->notice().isEmpty());
    home->search()->setText(" zebra ");
    EXPECT_TRUE(list().listed().isEmpty());
    EXPECT_EQ(home->notice(), "Nothing matches \" zebra \"");
}

TEST_F(HomePaneTest, ClickingARowOpensItsEditorAndAnEditReachesTheArchive) {
    const Capture first = add("first text", clock.now().addSecs(-60));
    const Capture second = add("second text", clock.now());
    open();
    EXPECT_FALSE(list().expanded());
    QTest::mouseClick(&list(), Qt::LeftButton, {}, list().rowRect(first.id).center());
    ASSERT_EQ(list().expanded(), first.id);
    ASSERT_NE(list().openRow(), nullptr);
    QTextEdit* box = list().openRow()->editor()->box();
    EXPECT_EQ(box->toPlainText(), "first text");
    box->moveCursor(QTextCursor::End);
    QTest::keyClicks(box, " edited");
    EXPECT_EQ(store->captures()[1].text, "first text edited");
    EXPECT_EQ(list().openRow()->editor()->box(), box);  // the editor survives its own saves

    // Opening another row closes the first; toggling it again closes it.
    QTest::mouseClick(&list(), Qt::LeftButton, {}, list().rowRect(second.id).center());
    EXPECT_EQ(list().expanded(), second.id);
    list().toggle(second.id);
    EXPECT_FALSE(list().expanded());
}

// The box shows no-break spaces and line separators otherwise: opening writes nothing, and a keystroke
// changes only what it typed.
TEST_F(HomePaneTest, OpeningACaptureWritesNothingAndAnEditKeepsItsCharacters) {
    const QString text = QString::fromUtf16(u"Prix\u00a0: 5\u00a0€\u2028ligne\u2029fin");
    const Capture c = add(text, clock.now());
    open();
    QSignalSpy writes(store.get(), &CaptureStore::changed);
    list().toggle(c.id);
    ASSERT_NE(list().openRow(), nullptr);
    EXPECT_EQ(writes.count(), 0);
    EXPECT_EQ(store->captures()[0].text, text);
    QTextEdit* box = list().openRow()->editor()->box();
    box->moveCursor(QTextCursor::End);
    QTest::keyClicks(box, "!");
    EXPECT_EQ(store->captures()[0].text, text + "!");
    EXPECT_EQ(box->toPlainText(), QString::fromUtf16(u"Prix : 5 €\nligne\nfin!"));
}

// The editor's card of misheard words loses a chip with each fix or dismissal and goes with the last.
TEST_F(HomePaneTest, TheMisheardCardGoesWithItsLastWord) {
    const Capture c = add("teh Olama notes", clock.now());
    store->update(c.id, [](Capture& x) {
        x.unsure = QStringList{"teh", "Olama"};
        x.unsureHints = QMap<QString, QString>{{"teh", "the"}};
    });
    open();
    list().toggle(c.id);
    CaptureEditor* editor = list().openRow()->editor();
    ASSERT_NE(editor->misheardBox(), nullptr);
    auto* box = static_cast<MisheardBox*>(editor->misheardBox());
    box->edit("teh");
    box->confirm();
    EXPECT_EQ(store->captures()[0].unsure, QStringList{"Olama"});
    EXPECT_EQ(store->captures()[0].text, "the Olama notes");
    ASSERT_NE(editor->misheardBox(), nullptr);
    static_cast<MisheardBox*>(editor->misheardBox())->findChildren<QToolButton*>()[0]->click();
    EXPECT_EQ(store->captures()[0].unsure, QStringList());
    EXPECT_EQ(editor->misheardBox(), nullptr);
    EXPECT_EQ(store->captures()[0].text, "the Olama notes");
}

TEST_F(HomePaneTest, ANewCaptureOpensAtTheTopUnlessAWriteUpIsRunning) {
    const Capture old = add("old", clock.now().addSecs(-60));
    open();
    list().toggle(old.id);
    live.setProcessing(true);
    add("while processing", clock.now());
    EXPECT_EQ(list().expanded(), old.id);
    live.setProcessing(false);
    const Capture fresh = add("fresh", clock.now());
    EXPECT_EQ(list().expanded(), fresh.id);
    // A proofread capture at the front takes the open id although it is not listed.
    const Capture tool = add("proofread", clock.now(), "proofread");
    EXPECT_EQ(list().expanded(), tool.id);
    EXPECT_EQ(list().openRow(), nullptr);
}

TEST_F(HomePaneTest, TheCopyButtonOfAHoveredRowCopiesTheFinishedTextWithoutOpening) {
    Capture c = add("", clock.now());
    store->update(c.id, [](Capture& x) { x.raw = "heard only"; });
    QGuiApplication::clipboard()->setText("before");
    open();
    const QRect copy = list().copyButtonRect(c.id);
    hover(copy.center());
    QTest::mouseClick(&list(), Qt::LeftButton, {}, copy.center());
    EXPECT_FALSE(list().expanded());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "");
}

// A button's label picture now.
QImage labelNow(const QAbstractButton* button) { return button->icon().pixmap(button->iconSize(), 2.0).toImage(); }

// Sweep is the filled accent button; while Sweep or Massage runs, its label's broom or hands move and the
// status line shows them moving in the accent, only while the editor is on screen, and all of it stops when
// the action is done.
TEST_F(HomePaneTest, SweepAndMassageMoveTheirBroomAndHandsWhileTheyRun) {
    const Capture c = add("some words to tidy", clock.now());
    open();
    list().toggle(c.id);
    CaptureEditor* editor = list().openRow()->editor();
    const QColor accent = Theme::accent().resolve();
    const QImage sweep = editor->sweepButton()->grab().toImage();
    int filled = 0;
    for (int y = 0; y < sweep.height(); ++y)
        for (int x = 0; x < sweep.width(); ++x) filled += sweep.pixelColor(x, y).rgb() == accent.rgb();
    EXPECT_GT(filled, sweep.width() * sweep.height() / 2);
    EXPECT_FALSE(editor->labelsMoving());

    for (const QString& word : {QStringLiteral("Sweeping"), QStringLiteral("Massaging")}) {
        SCOPED_TRACE(word.toStdString());
        auto gate = std::make_shared<QSemaphore>();
        editor->model().act(word, [gate](const QString& text) {
            gate->acquire();
            return std::optional<QString>(text + QStringLiteral(" (tidied)"));
        });
        QCoreApplication::processEvents();  // a widget put in a shown layout shows on the next turn
        auto* icon = qobject_cast<AnimatedIcon*>(editor->busyIcon());
        ASSERT_NE(icon, nullptr);
        if (word == u"Sweeping")
            EXPECT_NE(qobject_cast<SweepingBroom*>(icon), nullptr);
        else
            EXPECT_TRUE(qobject_cast<MassageHands*>(icon) && qobject_cast<MassageHands*>(icon)->moving());
        EXPECT_EQ(icon->color(), accent);
        EXPECT_TRUE(icon->ticking());
        EXPECT_TRUE(editor->labelsMoving());
        const QAbstractButton* label = word == u"Sweeping" ? static_cast<QAbstractButton*>(editor->sweepButton())
                                                           : static_cast<QAbstractButton*>(editor->massageButton());
        const QImage first = labelNow(label);
        EXPECT_TRUE(QTest::qWaitFor([&] { return labelNow(label) != first; }, 2000));

        home->hide();
        EXPECT_FALSE(editor->labelsMoving());
        EXPECT_FALSE(icon->ticking());
        home->show();
        EXPECT_TRUE(editor->labelsMoving());

        gate->release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->model().busy(); }, 5000));
        EXPECT_FALSE(editor->labelsMoving());
        EXPECT_EQ(editor->busyIcon(), nullptr);
        const QImage still = labelNow(label);
        QTest::qWait(70);
        EXPECT_EQ(labelNow(label), still);
    }
}

int pixelsOf(const QImage& image, const QColor& colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y).rgb() == colour.rgb();
    return n;
}

// Each row marks a practised word on its use count's colour; a misheard mark on the same word goes over it.
TEST_F(HomePaneTest, PractisedWordsAreMarkedByUseCountUnderTheMisheardMark) {
    VocabStore::shared().learn("lucid", "", "");
    const QDateTime added = clock.now();
    add("A lucid plan", added.addSecs(60));
    Capture second = add("Still lucid", added.addSecs(120));
    store->update(second.id, [](Capture& x) { x.unsure = QStringList{"lucid"}; });
    add("lucid, thrice", added.addSecs(180));
    open();
    auto colour = [](int nth) {
        const auto [red, green, blue] = VocabStore::markColour(nth);
        return QColor::fromRgbF(red, green, blue);
    };
    const QImage shown = list().grab().toImage();
    EXPECT_GT(pixelsOf(shown, colour(1)), 30);
    EXPECT_EQ(pixelsOf(shown, colour(2)), 0);
    EXPECT_GT(pixelsOf(shown, colour(3)), 30);

    // Forgetting the word takes its marks away.
    VocabStore::shared().forget("lucid");
    const QImage after = list().grab().toImage();
    EXPECT_EQ(pixelsOf(after, colour(1)), 0);
    EXPECT_EQ(pixelsOf(after, colour(3)), 0);
}

// The last of the three lines is cut with an ellipsis but keeps its marks: a practised word and a
// misheard one that stand only there.
TEST_F(HomePaneTest, TheCutLastLineOfALongCaptureKeepsItsMarks) {
    VocabStore::shared().learn("lucid", "", "");
    Capture c = add("one\ntwo\nthree lucid and Olama\nfour " + QString("more words ").repeated(20) + "\nfive",
                    clock.now().addSecs(60));
    store->update(c.id, [](Capture& x) { x.unsure = QStringList{"Olama"}; });
    open();
    const auto [red, green, blue] = VocabStore::markColour(1);
    const QImage shown = list().grab().toImage();
    EXPECT_GT(pixelsOf(shown, QColor::fromRgbF(red, green, blue)), 30);
    EXPECT_GT(pixelsOf(shown, QColor(0xE5, 0x48, 0x4D)), 10);  // the misheard word's underline
}

// A tap is a press and its release on one row; the copy button takes it only where it was shown.
TEST_F(HomePaneTest, OnlyATapOnARowTogglesItAndOnlyAShownCopyButtonCopies) {
    const Capture first = add("first text", clock.now().addSecs(-60));
    const Capture second = add("second text", clock.now());
    QGuiApplication::clipboard()->setText("before");
    open();
    // Never hovered: the button's place is the row's like any other.
    QTest::mouseClick(&list(), Qt::LeftButton, {}, list().copyButtonRect(second.id).center());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    EXPECT_EQ(list().expanded(), second.id);
    list().toggle(second.id);

    // A release with no press, or after a press on another row, toggles nothing.
    QTest::mouseRelease(&list(), Qt::LeftButton, {}, list().rowRect(first.id).center());
    EXPECT_FALSE(list().expanded());
    QTest::mousePress(&list(), Qt::LeftButton, {}, list().rowRect(second.id).center());
    QTest::mouseRelease(&list(), Qt::LeftButton, {}, list().rowRect(first.id).center());
    EXPECT_FALSE(list().expanded());

    // A click in the open row's editor, away from its line, leaves it open.
    list().toggle(first.id);
    CaptureRow* row = list().openRow();
    ASSERT_NE(row, nullptr);
    const QPoint margin(4, row->height() - 4);
    QTest::mouseClick(row, Qt::LeftButton, {}, margin);
    EXPECT_EQ(list().expanded(), first.id);
    QTest::mousePress(row, Qt::LeftButton, {}, margin);
    QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(row->width() / 2, 10));
    EXPECT_EQ(list().expanded(), first.id);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, 10));  // a tap on its line closes it
    EXPECT_FALSE(list().expanded());
}

TEST_F(HomePaneTest, DeleteInTheEditorDropsTheRow) {
    const Capture c = add("to delete", clock.now());
    open();
    list().toggle(c.id);
    list().openRow()->editor()->model().remove();
    EXPECT_TRUE(list().listed().isEmpty());
    EXPECT_EQ(home->notice(), "Nothing here yet");
}

TEST_F(HomePaneTest, TheBannerShowsOnlyTheMissingPermissionsAndPostsItsRequests) {
    open();
    EXPECT_FALSE(home->banner()->isHidden());
    live.refreshPermissions(true, false);
    QStringList buttons;
    for (QPushButton* b : home->banner()->findChildren<QPushButton*>()) buttons << b->text();
    EXPECT_EQ(buttons, QStringList({"Allow typing into apps (Accessibility)", "Restart Parlune"}));
    QSignalSpy ax(&AppNotices::shared(), &AppNotices::parluneAskAX);
    home->banner()->findChildren<QPushButton*>().first()->click();
    EXPECT_EQ(ax.count(), 1);
    live.refreshPermissions(true, true);
    EXPECT_TRUE(home->banner()->isHidden());
}

TEST_F(HomePaneTest, TalkCardFollowsTheRunAndPostsTheTalkButton) {
    Settings::shared().set("hotkey", "");
    open();
    auto* card = home->findChild<TalkCard*>();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->caps().size(), 2);  // "shiftCommand": two caps
    EXPECT_EQ(card->caption(), "or click to try");
    QSignalSpy talk(&AppNotices::shared(), &AppNotices::parluneTalkButton);
    card->button()->click();
    EXPECT_EQ(talk.count(), 1);
    live.setRecording(true);
    EXPECT_EQ(card->caption(), "Listening… click to finish");
    EXPECT_EQ(card->button()->accessibleName(), "Stop");
    live.setRecording(false);
    live.setProcessing(true);
    EXPECT_EQ(card->caption(), "Writing it up");
}

// Under Wayland no permission turns the talk key on: Home says so instead of asking, whatever the flags.
TEST_F(HomePaneTest, UnderWaylandHomeSaysHowToBindTheTalkCommandInsteadOfAskingForPermissions) {
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    live.refreshPermissions(true, true);
    open();
    EXPECT_FALSE(home->banner()->isHidden());
    EXPECT_TRUE(home->banner()->findChildren<QPushButton*>().isEmpty());
    QStringList texts;
    for (const QLabel* label : home->findChildren<QLabel*>()) texts << label->text();
    const QString all = texts.join(u'\n');
    EXPECT_TRUE(all.contains(QStringLiteral("bind it to parlune --talk")));
    EXPECT_FALSE(all.contains(QStringLiteral("anywhere to talk")));
    EXPECT_FALSE(all.contains(QStringLiteral("needs two permissions")));
    auto* card = home->findChild<TalkCard*>();
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->caps().isEmpty());
    qunsetenv("WAYLAND_DISPLAY");
}

// Where the desktop's shortcut portal holds the talk key, Home shows the key as on X11.
TEST_F(HomePaneTest, UnderWaylandWithTheDesktopHoldingTheTalkKeyHomeShowsTheKey) {
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    Session::Desktop desktop;
    desktop.keys = true;
    desktop.typing = true;
    Session::setDesktop(desktop);
    live.refreshPermissions(true, true);
    open();
    QStringList texts;
    for (const QLabel* label : home->findChildren<QLabel*>()) texts << label->text();
    const QString all = texts.join(u'\n');
    EXPECT_FALSE(all.contains(QStringLiteral("bind it to parlune --talk")));
    EXPECT_TRUE(all.contains(QStringLiteral("anywhere to talk")));
    auto* card = home->findChild<TalkCard*>();
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->caps().isEmpty());
    Session::setDesktop({});
    qunsetenv("WAYLAND_DISPLAY");
}

TEST_F(HomePaneTest, StepsCardSwitchesAndToneChips) {
    Settings::shared().set("autoMode", "punctuate");
    open();
    auto* steps = home->findChild<StepsCard*>();
    ASSERT_NE(steps, nullptr);
    EXPECT_FALSE(steps->sweepSwitch()->on());
    EXPECT_FALSE(steps->badgeLit(1));
    steps->sweepSwitch()->click();
    EXPECT_EQ(Settings::shared().string("autoMode"), "groom");
    steps->sweepSwitch()->click();
    EXPECT_EQ(Settings::shared().string("autoMode"), "off");  // never back to punctuate

    // Massage off with the stored "polite": Concise joins the blend and turns Massage on.
    EXPECT_EQ(steps->massageLine(), "Then enhance the tone before it's typed in. Pick how you want to come across.");
    steps->chip("concise")->click();
    EXPECT_EQ(Settings::shared().string("massageTone"), "polite,concise");
    EXPECT_TRUE(Settings::shared().boolean("massageOn", false));
    EXPECT_EQ(steps->massageLine(), "Then enhance it: Polite + Concise.");
    steps->chip("friendly")->click();  // same row: replaces polite
    EXPECT_EQ(Settings::shared().string("massageTone"), "friendly,concise");
    steps->chip("friendly")->click();
    steps->chip("concise")->click();
    EXPECT_EQ(Settings::shared().string("massageTone"), "");
    EXPECT_FALSE(Settings::shared().boolean("massageOn", true));
    EXPECT_TRUE(steps->badgeLit(1) == false && steps->badgeLit(2) == false);
}

}  // namespace
