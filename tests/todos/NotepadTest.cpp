/*
 * Drives the to-do notepad's widgets with a clock set to one London morning and checks what the
 * page shows, what the store holds and what is still moving. The view tests call show(), which
 * builds a store from the given items and a view over that store and the fixture's model; clicks
 * and keys go in through the view, and the results are read back from view, store and model. Two
 * plain tests check measures and window placement without a view. The last test works the whole
 * window, which has its own model and adds to the shared store. Animations are either waited for
 * or cut short by hiding the view.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimeZone>

#include "core/Settings.h"
#include "core/Uuid.h"
#include "support/ManualClock.h"
#include "support/ScriptedApps.h"
#include "support/TestHome.h"
#include "text/LocalDates.h"
#include "todos/TodoDays.h"
#include "todos/TodoPadModel.h"
#include "todos/TodoStore.h"
#include "todos/ui/PadParts.h"
#include "todos/ui/Paper.h"
#include "todos/ui/TickBox.h"
#include "todos/ui/TodoPad.h"
#include "todos/ui/TodoPadView.h"

namespace {

const QTimeZone london("Europe/London");

QStringList texts(const QList<TodoRow*>& rows) {
    QStringList out;
    for (TodoRow* r : rows) out << r->line()->text();
    return out;
}

class NotepadTest : public HomeTest {
protected:
    // The zone goes in before the model is built, because a new model starts on today's page and
    // today depends on the zone.
    void SetUp() override {
        HomeTest::SetUp();
        TodoDays::setZoneForTests(london);
        model = std::make_unique<TodoPadModel>();
    }
    // The view goes first because it was built on references to the store and the model. The store
    // stays until the fixture itself is destroyed, by which time nothing refers to it.
    void TearDown() override {
        view.reset();
        model.reset();
        TodoDays::setZoneForTests(QTimeZone());
    }
    // Each call moves the creation time on by a minute, so the first item is from 09:01 and the
    // second from 09:02. A braced list is evaluated left to right, so items written in a list also
    // rise in age order. A ticked item counts as done today, whatever day it belongs to.
    Todo make(const QString& text, const QString& day, bool done = false) {
        created = created.addSecs(60);
        return Todo{Uuid::make(), text, day, done, done ? std::optional<QString>(TodoDays::today()) : std::nullopt,
                    created};
    }
    // Call it once per test, after SetUp has made the model: the store is replaced before the view
    // that was built on the old one.
    TodoPadView& show(QList<Todo> list) {
        store = std::make_unique<TodoStore>(std::move(list));
        view = std::make_unique<TodoPadView>(*store, *model);
        view->show();
        return *view;
    }
    // Lets a page turn finish.
    static void settle() { QTest::qWait(420); }

    // Thursday 17 December 2026, 10:00 in London.
    ManualClock clock{QDateTime(QDate(2026, 12, 17), QTime(10, 0), london)};
    QDateTime created = QDateTime(QDate(2026, 12, 1), QTime(9, 0), QTimeZone::utc());
    std::unique_ptr<TodoStore> store;
    std::unique_ptr<TodoPadModel> model;
    std::unique_ptr<TodoPadView> view;
};

TEST_F(NotepadTest, AnEmptyTodayHasTheNewLineAndTenRuledLines) {
    TodoPadView& v = show({});
    EXPECT_EQ(v.title()->text(), "Today");
    // The expected date comes from the same helper the page's text is compared with, so the test
    // holds in whatever language the machine runs.
    EXPECT_EQ(v.dateLine()->text(), LocalDates::fields(QDate(2026, 12, 17), "MMMMEEEEd"));
    EXPECT_FALSE(v.badge()->isVisible());
    EXPECT_TRUE(v.newRow()->isVisible());
    // A day page is ruled to ten lines, less one for each item. The line for a new to-do is not
    // counted, so an empty page has all ten below it.
    EXPECT_EQ(v.dayBlankLines(), 10);
    EXPECT_FALSE(v.clearButton()->isVisible());
    EXPECT_FALSE(v.backlogButton()->isVisible());
    EXPECT_EQ(v.talkButton()->text(), "Say a to-do");
    EXPECT_EQ(v.newLine()->placeholderText(), "Write a to-do, or hold Shift + Super and say it");
}

TEST_F(NotepadTest, CountsTheDayAndClearsItsTicked) {
    TodoPadView& v = show({make("One", "2026-12-17"), make("Two", "2026-12-17", true), make("Three", "2026-12-17")});
    ASSERT_EQ(v.dayRows().size(), 3);
    EXPECT_EQ(v.badge()->text(), "2 to do");
    EXPECT_EQ(v.badge()->look().fill, PadLook::Fill::accent);
    // Three items, ticked or not, leave 10 - 3 = 7 blank lines. The badge counts only the two that
    // are not ticked.
    EXPECT_EQ(v.dayBlankLines(), 7);
    ASSERT_TRUE(v.clearButton()->isVisible());
    EXPECT_EQ(v.clearButton()->text(), "Clear 1 ticked");
    v.clearButton()->click();
    EXPECT_EQ(texts(v.dayRows()), (QStringList{"One", "Three"}));
    // Only the ticked item was removed, so the number still to do does not change.
    EXPECT_EQ(v.badge()->text(), "2 to do");
    EXPECT_FALSE(v.clearButton()->isVisible());
    // Ticking the rest: all done on the faint capsule.
    for (TodoRow* r : v.dayRows()) emit r->tick()->clicked();
    EXPECT_EQ(v.badge()->text(), "All done");
    EXPECT_NE(v.badge()->look().fill, PadLook::Fill::accent);
    EXPECT_TRUE(v.dayRows().first()->tick()->on());
}

TEST_F(NotepadTest, APastPageHasNoNewLineAndAFullPageNoBlankLines) {
    QList<Todo> list;
    // Twelve items are more than the ten ruled lines; the blank count must stop at 0 and not go to
    // -2.
    for (int i = 0; i < 12; ++i) list << make(QStringLiteral("Item %1").arg(i), "2026-12-17");
    list << make("Yesterday's", "2026-12-16");
    TodoPadView& v = show(list);
    EXPECT_EQ(v.dayRows().size(), 12);
    EXPECT_EQ(v.dayBlankLines(), 0);
    model->setDay("2026-12-16");
    EXPECT_EQ(v.title()->text(), QLocale().toString(QDate(2026, 12, 16), "dddd"));
    EXPECT_FALSE(v.newRow()->isVisible());
    EXPECT_EQ(texts(v.dayRows()), QStringList{"Yesterday's"});
    // One item leaves 10 - 1 = 9. Losing the new line on a past page does not add a blank one in
    // its place.
    EXPECT_EQ(v.dayBlankLines(), 9);
}

TEST_F(NotepadTest, TheWeekStripMarksTodayAndDaysWithThingsToDo) {
    TodoPadView& v = show({make("Later", "2026-12-19"), make("Past", "2026-12-15")});
    const auto& cells = v.weekCells();
    // Cell i stands for 14 December plus i days: the 15th is cell 1, today the 17th is cell 3 and
    // the 19th is cell 5.
    ASSERT_EQ(cells.size(), 7);
    EXPECT_EQ(cells[0]->property("day").toString(), "2026-12-14");  // the week begins on Monday
    EXPECT_TRUE(cells[3]->property("today").toBool());
    EXPECT_TRUE(cells[3]->property("selected").toBool());
    EXPECT_TRUE(cells[5]->property("dot").toBool());   // a later day with something to do
    EXPECT_FALSE(cells[1]->property("dot").toBool());  // a past day never shows one
    EXPECT_TRUE(cells[1]->property("past").toBool());
    // The arrows move the strip a week and leave the page; a click on a cell shows that day.
    model->setWeekStart(model->weekStart().addDays(7));
    EXPECT_EQ(cells[0]->property("day").toString(), "2026-12-21");
    EXPECT_EQ(model->day(), "2026-12-17");
    // The strip now runs from the 21st to the 27th, so the selected 17th is in none of its cells.
    // Cell 2 below is the 23rd.
    EXPECT_FALSE(cells[3]->property("selected").toBool());
    cells[2]->click();
    EXPECT_EQ(model->day(), "2026-12-23");
    EXPECT_TRUE(cells[2]->property("selected").toBool());
    EXPECT_EQ(v.title()->text(), QLocale().toString(QDate(2026, 12, 23), "dddd"));
}

// Rows come and go with the change that moved them: a removed row fades and folds away where it stood, a day
// picked in the strip eases its selection while its rows fade in and the others out; a change made
// elsewhere (typed, or said) just shows. A hidden notepad moves nothing.
TEST_F(NotepadTest, RowsFadeInAndOutWithTheChangesThatMoveThem) {
    const QString today = QStringLiteral("2026-12-17");
    TodoPadView& v = show({make("One", today), make("Two", today), make("Three", today), make("Fri", "2026-12-18")});
    ASSERT_EQ(v.dayRows().size(), 3);
    // A guarded pointer, because the row may be deleted once it has folded away; the wait below
    // accepts either a null pointer or a shrinking row.
    QPointer<TodoRow> two = v.dayRows()[1];
    two->action()->click();  // remove
    // The removed row leaves dayRows() at once and is kept in leavingRows() until its fade ends,
    // so counts and texts never include a row on its way out.
    EXPECT_EQ(texts(v.dayRows()), (QStringList{"One", "Three"}));
    ASSERT_EQ(v.leavingRows(), QList<TodoRow*>{two});
    EXPECT_TRUE(two->leaving());
    QCoreApplication::processEvents();  // the column is laid out again
    EXPECT_TRUE(two->isVisible());
    EXPECT_LT(v.dayRows()[0]->y(), two->y());  // between its neighbours while it goes
    EXPECT_LT(two->y(), v.dayRows()[1]->y());
    // A row at rest is 30 high, so anything less shows that the fold has begun.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !two || two->height() < 30; }, 2000));  // folding away
    ASSERT_TRUE(QTest::qWaitFor([&] { return v.leavingRows().isEmpty(); }, 2000));
    EXPECT_FALSE(v.rowsMoving());

    // Added straight to the store and not through the view, so the new row must appear at full
    // presence with nothing moving.
    store->add(QStringLiteral("Four"), today);
    ASSERT_EQ(v.dayRows().size(), 3);
    EXPECT_EQ(v.dayRows()[2]->presence(), 1);
    EXPECT_FALSE(v.rowsMoving());

    TickBox* tick = v.dayRows()[0]->tick();
    emit tick->clicked();
    EXPECT_TRUE(tick->springing());
    // Hiding cuts the spring short but keeps its outcome: the box stays ticked.
    v.hide();
    EXPECT_FALSE(tick->springing());
    EXPECT_TRUE(tick->on());
    v.show();

    v.weekCells()[4]->click();  // Friday
    ASSERT_EQ(texts(v.dayRows()), QStringList{"Fri"});
    TodoRow* fri = v.dayRows()[0];
    EXPECT_LT(fri->presence(), 1);
    // One, Three and Four go out together while Fri comes in. These checks must follow the click
    // directly, before the event loop can carry the fade on.
    EXPECT_EQ(v.leavingRows().size(), 3);
    EXPECT_TRUE(v.rowsMoving());

    v.hide();
    EXPECT_FALSE(v.rowsMoving());
    EXPECT_TRUE(v.leavingRows().isEmpty());
    // Hiding jumps to the end state, so a row caught halfway through its fade is left at full
    // presence and full height.
    EXPECT_EQ(fri->presence(), 1);
    EXPECT_EQ(fri->height(), 30);
}

TEST_F(NotepadTest, RowsSaveAsTheUserTypesAndAnEmptiedRowGoes) {
    TodoPadView& v = show({make("Buy milk ", "2026-12-17"), make("Call Anna", "2026-12-17")});
    QApplication::processEvents();
    // The stored blank at the end goes as soon as the row is shown.
    EXPECT_EQ(store->items()[0].text, "Buy milk");
    TodoLine* line = v.dayRows()[1]->line();
    // Key focus needs an active window, and the removal of an emptied row depends on focus.
    v.activateWindow();
    line->setFocus();
    QTest::keyClick(line, Qt::Key_End);
    QTest::keyClicks(line, "e");
    // Each key is saved as it is typed, with no Return and no loss of focus.
    EXPECT_EQ(store->items()[1].text, "Call Annae");
    EXPECT_EQ(v.dayRows()[1]->line(), line);  // the same row keeps the focus
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Backspace);
    EXPECT_EQ(store->items().size(), 2);  // not while it keeps the focus
    v.newLine()->setFocus();
    // Lets the focus change and what follows from it run before the store is counted.
    QApplication::processEvents();
    EXPECT_EQ(store->items().size(), 1);
    EXPECT_EQ(v.dayRows().size(), 1);
}

TEST_F(NotepadTest, ReturnOnTheNewLineAddsToThePageShown) {
    TodoPadView& v = show({});
    model->setDay("2026-12-18");
    QLineEdit* line = v.newLine();
    line->setFocus();
    QTest::keyClicks(line, "   ");
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_TRUE(store->items().isEmpty());
    // Return on blanks alone adds nothing and leaves what was typed in the line.
    EXPECT_EQ(line->text(), "   ");
    line->clear();
    QTest::keyClicks(line, "stamps");
    QTest::keyClick(line, Qt::Key_Return);
    ASSERT_EQ(store->items().size(), 1);
    // Adding gives the text a capital first letter, and the item lands on the 18th, the page
    // shown, not on today.
    EXPECT_EQ(store->items()[0].text, "Stamps");
    EXPECT_EQ(store->items()[0].day, "2026-12-18");
    EXPECT_TRUE(line->text().isEmpty());
    EXPECT_EQ(texts(v.dayRows()), QStringList{"Stamps"});
}

TEST_F(NotepadTest, TheBacklogListsEarlierDaysAndTurnsBackWhenEmptied) {
    TodoPadView& v = show({make("Mon one", "2026-12-14"), make("Tue", "2026-12-15"), make("Mon two", "2026-12-14"),
                           make("Mon three", "2026-12-14")});
    ASSERT_TRUE(v.backlogButton()->isVisible());
    EXPECT_EQ(v.backlogButton()->text(), "Backlog 4");
    v.backlogButton()->click();
    EXPECT_TRUE(model->backlog());
    // A page turn under way ends at once when the notepad hides.
    ASSERT_TRUE(v.turning());
    v.hide();
    EXPECT_FALSE(v.turning());
    v.show();
    settle();
    // Days come in order, oldest first, and items keep their own order within a day: Tue was made
    // second but is listed last.
    EXPECT_EQ(texts(v.backlogRows()), (QStringList{"Mon one", "Mon two", "Mon three", "Tue"}));
    // Four rows and eight blank lines make twelve here, against ten on a day page.
    EXPECT_EQ(v.backlogBlankLines(), 8);
    TodoRow* tue = v.backlogRows()[3];
    EXPECT_EQ(tue->tag()->text(), LocalDates::fields(QDate(2026, 12, 15), "Ed"));
    EXPECT_EQ(tue->tag()->toolTip(), "Was on " + LocalDates::fields(QDate(2026, 12, 15), "MMMMEEEEd"));

    // The day menu: tomorrow, six dates from the day after tomorrow, then the destructive remove.
    const QList<QAction*> items = tue->dayMenuActions();
    ASSERT_EQ(items.size(), 10);
    EXPECT_EQ(items[0]->text(), "Tomorrow");
    EXPECT_TRUE(items[1]->isSeparator());
    // Today is the 17th and tomorrow has its own entry, so the dates in entries 2 to 7 run from
    // the 19th to the 24th. Entry 3, triggered below, is the 20th.
    EXPECT_EQ(items[2]->text(), LocalDates::fields(QDate(2026, 12, 19), "MMMEEEEd"));
    EXPECT_EQ(items[7]->text(), LocalDates::fields(QDate(2026, 12, 24), "MMMEEEEd"));
    EXPECT_EQ(items[9]->text(), "Remove it");
    items[3]->trigger();
    EXPECT_EQ(store->page("2026-12-20").size(), 1);

    // Ticking one carries it onto today's page with its weekday.
    emit v.backlogRows()[0]->tick()->clicked();
    // Of the four, Tue moved to the 20th and Mon one was ticked, which leaves two.
    EXPECT_EQ(v.backlogRows().size(), 2);
    v.backlogRows()[0]->action()->click();  // Today
    // Mon one is on today's page because it was ticked today, Mon two because it was moved there.
    EXPECT_EQ(store->page("2026-12-17").size(), 2);
    EXPECT_TRUE(model->backlog());  // one is left
    v.allToday()->click();
    EXPECT_TRUE(store->backlog().isEmpty());
    EXPECT_FALSE(model->backlog());  // turned back by itself
    settle();
    EXPECT_EQ(texts(v.dayRows()), (QStringList{"Mon one", "Mon two", "Mon three"}));
    // The ticked row still tells which day it came from; a row moved to today shows no tag.
    EXPECT_TRUE(v.dayRows()[0]->tag()->isVisible());
    EXPECT_EQ(v.dayRows()[0]->tag()->text(), "from " + QLocale().toString(QDate(2026, 12, 14), "ddd"));
    EXPECT_FALSE(v.dayRows()[1]->tag()->isVisible());
    EXPECT_FALSE(v.allToday()->isEnabled());
}

TEST_F(NotepadTest, EscapeAndTheButtonsGoOutThroughTheModel) {
    TodoPadView& v = show({});
    int closed = 0, talks = 0;
    // Optional, so that a callback that never ran is not mistaken for one that passed false.
    std::optional<bool> pinned;
    model->onClose = [&] { ++closed; };
    model->onTalk = [&] { ++talks; };
    model->onPin = [&](bool on) { pinned = on; };
    v.activateWindow();
    v.newLine()->setFocus();
    QTest::keyClick(v.newLine(), Qt::Key_Escape);
    EXPECT_EQ(closed, 1);
    v.talkButton()->click();
    EXPECT_EQ(talks, 1);
    v.pinButton()->click();
    EXPECT_EQ(pinned, false);
    EXPECT_EQ(v.pinButton()->toolTip(), "Keep it on top of other windows");
    model->setListening(true);
    EXPECT_EQ(v.talkButton()->text(), "Listening \u00b7 tap Shift + Super to add it");
}

TEST(NotepadLook, TickBoxAndPageTurnMeasures) {
    // The corner radius is 0.28 of the side (17 × 0.28 = 4.76) and the check 0.62 of it (17 × 0.62
    // = 10.54).
    EXPECT_NEAR(TickBox::cornerRadius(17), 4.76, 1e-9);
    EXPECT_NEAR(TickBox::checkSize(17), 10.54, 1e-9);
    // The page does not fade as it turns: it is fully opaque until it stands edge-on at 90
    // degrees, then gone.
    EXPECT_EQ(PageTurn::opacity(90), 0);
    EXPECT_EQ(PageTurn::opacity(-90), 0);
    EXPECT_EQ(PageTurn::opacity(89.9), 1);
    // Flat at 0; at an angle the top edge stays put and the bottom edge comes up.
    const QSizeF page(380, 520);
    EXPECT_EQ(PageTurn::transform(0, page).map(QPointF(10, 300)), QPointF(10, 300));
    const QTransform t = PageTurn::transform(60, page);
    EXPECT_NEAR(t.map(QPointF(190, 0)).y(), 0, 1e-9);
    // At 60 degrees the height halves to 260 before any perspective; the limit of 364 leaves room
    // for that.
    EXPECT_LT(t.map(QPointF(190, 520)).y(), 520 * 0.7);
    EXPECT_NEAR(Paper::margin().light().alphaF(), 0.55, 0.002);
    EXPECT_NEAR(Paper::margin().dark().alphaF(), 0.45, 0.002);
    // rgb() leaves the alpha out, so this compares the colours alone.
    EXPECT_EQ(Paper::margin().light().rgb(), Paper::margin().dark().rgb());
}

TEST(NotepadWindow, PlacesTheNotepadOnAScreen) {
    // Two work areas side by side. The default place keeps 16 free on the right and 56 at the
    // bottom, which on the second area gives x = 2804 and y = 454, and on the first x = 884 and y
    // = 174.
    const QList<QRect> areas{QRect(0, 0, 1280, 770), QRect(1280, 0, 1920, 1050)};
    // No saved place: the bottom right of the work area under the pointer.
    EXPECT_EQ(TodoPad::place(std::nullopt, areas, 1), QRect(1280 + 1920 - 380 - 16, 1050 - 56 - 540, 380, 540));
    // A saved place keeps its origin, never its size.
    EXPECT_EQ(TodoPad::place(QRect(100, 80, 500, 300), areas, 0), QRect(100, 80, 380, 540));
    // One on a screen no longer there (or hanging off the top) goes to the default place.
    EXPECT_EQ(TodoPad::place(QRect(4000, 80, 380, 540), areas, 0), QRect(1280 - 396, 770 - 596, 380, 540));
    EXPECT_EQ(TodoPad::place(QRect(100, -30, 380, 540), areas, 0), QRect(1280 - 396, 770 - 596, 380, 540));
    // With no screen at all there is no place to give, and the result is empty.
    EXPECT_FALSE(TodoPad::place(std::nullopt, {}, std::nullopt));
    EXPECT_EQ(TodoPad::frameFrom(TodoPad::frameText(QRect(-20, 40, 380, 540))), QRect(-20, 40, 380, 540));
    // A fraction is cut off, not rounded up: 12.5 becomes 12.
    EXPECT_EQ(TodoPad::frameFrom("{{12.5, 40}, {380, 540}}"), QRect(12, 40, 380, 540));
    EXPECT_FALSE(TodoPad::frameFrom("12, 40, 380, 540"));
}

TEST_F(NotepadTest, TheWindowOpensOnTodayAndTakesADictationOnlyWhenActive) {
    ScriptedApps apps;
    apps.front = RunningApp{4242, "org.example.Editor", "Editor", 7};
    TodoPad pad;
    // Leaves the model on a past day and in the backlog, so that open() has something to reset.
    pad.model().setDay("2026-12-10");
    pad.model().setBacklog(true);
    pad.open(QStringLiteral("Shift + Super"), false);
    ASSERT_TRUE(pad.panel());
    EXPECT_TRUE(pad.panel()->isVisible());
    EXPECT_EQ(pad.model().day(), "2026-12-17");
    EXPECT_FALSE(pad.model().backlog());
    EXPECT_EQ(pad.model().keyName(), "Shift + Super");
    EXPECT_TRUE(pad.model().onTop());
    EXPECT_TRUE(pad.panel()->windowFlags() & Qt::WindowStaysOnTopHint);
    // The fallback is the opposite of the expected value here and in the checks below, so a
    // setting that was never written fails the test.
    EXPECT_TRUE(Settings::shared().boolean("todoPadOpen", false));
    EXPECT_EQ(TestHome::logLinesStarting("today: notepad opened").value(0), "today: notepad opened (0 left)");

    pad.panel()->activateWindow();
    // activateWindow() only asks the window system; this makes the panel active within Qt at once,
    // which take() depends on.
    QApplication::setActiveWindow(pad.panel());
    ASSERT_TRUE(pad.panel()->isActiveWindow());
    {
        pad.model().setDay("2026-12-22");
        pad.model().setListening(true);
        // Each line of the dictation becomes an item of its own on the page shown, and taking it
        // ends the listening state.
        EXPECT_TRUE(pad.take(QStringLiteral("Stamps\nBread")));
        EXPECT_EQ(TodoStore::shared().page("2026-12-22").size(), 2);
        EXPECT_FALSE(pad.model().listening());
        pad.model().setDay("2026-12-10");  // a past page never takes dictation
        EXPECT_TRUE(pad.take(QStringLiteral("Milk")));
        // The text was still taken, but it went to today's page and not to the 10th.
        EXPECT_EQ(TodoStore::shared().page("2026-12-17").size(), 1);
    }
    pad.model().onPin(false);
    EXPECT_FALSE(pad.panel()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(Settings::shared().boolean("todoPadOnTop", true));
    EXPECT_EQ(TestHome::logLinesStarting("today: keep on top").value(0), "today: keep on top off");
    pad.model().onClose();
    EXPECT_FALSE(pad.panel()->isVisible());
    EXPECT_FALSE(Settings::shared().boolean("todoPadOpen", true));
    EXPECT_FALSE(pad.take(QStringLiteral("Milk")));  // hidden: nothing taken
    EXPECT_TRUE(apps.activated.isEmpty());           // opened without activation: nobody to give back to
}

}  // namespace
