/*
 * Exercises the window's page switching through clicks, keys and accessibility queries, and
 * through requests posted to a shared navigation object. Most tests build a bare view and compare
 * its current page with the sidebar row that should be marked; two go through the top-level window
 * for its sizes and for reopening. The clock, the pending page request and the guide-button hooks
 * are process-wide, so the fixture sets or clears them around each test. A request is taken only
 * once a view has been shown, which makes the order of request, construction and show part of what
 * is checked.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "nav/ShotsNav.h"
#include "support/ManualClock.h"
#include "support/OffscreenScreen.h"
#include "support/TestHome.h"
#include "window/Pane.h"
#include "window/ui/HowToSeam.h"
#include "window/ui/MainView.h"
#include "window/ui/MainWindow.h"
#include "window/ui/Pages.h"
#include "window/ui/PlaceholderPage.h"
#include "window/ui/Sidebar.h"

namespace {

// A screen with the room for the window at its designed size.
const bool laptopScreen = OffscreenScreen::use("laptop");

class MainWindowTest : public HomeTest {
protected:
    // The shared clock must point at this fixture's own clock before a test builds a window.
    void SetUp() override {
        HomeTest::SetUp();
        Clock::setShared(&clock);  // the bring-forward's second raise waits on it
        // The navigation object outlives a test, and a request left in it would be taken by the
        // next view shown, which would then not start on Home.
        ShotsNav::shared().resetForTests();
    }
    // Undoes the process-wide setup. The guide hooks may hold references to a test's locals and
    // the shared clock points at a member of this fixture, so neither may stay installed once the
    // test object is gone.
    void TearDown() override {
        HowToSeam::install({}, {});
        ShotsNav::shared().resetForTests();
        Clock::setShared(nullptr);
    }
    // Names the page really on screen, from the widget and not from the view's own pane value, so
    // a test can catch the two disagreeing. A placeholder reports its own name; a built page is
    // recognised by its exact class name. A built page missing from the list below gives an empty
    // string, so add a line here when a test needs to name it.
    static QString pageName(const MainView& view) {
        if (auto* placeholder = qobject_cast<PlaceholderPage*>(view.page())) return placeholder->name();
        // The pages built so far, by their class.
        const QString kind = QString::fromLatin1(view.page()->metaObject()->className());
        if (kind == "HomePane") return "Home";
        if (kind == "MetricsPane") return "Metrics";
        if (kind == "YourWordsPane") return "Your words";
        if (kind == "PillToolsPane") return "Pill tools";
        if (kind == "SettingsPane") return "Settings";
        if (kind == "SignPane") return "Sign";
        return {};
    }
    ManualClock clock;
};

TEST_F(MainWindowTest, PagesHaveTheirNamesAndOnlyExactNamesAreKnown) {
    const QStringList names = {
        "Home", "Pill tools", "Proofread & Crux", "Translate", "Screenshots", "Screen recordings",
        "Sign", "Meetings",   "Your words",       "Metrics",   "Settings"};
    // Must stop the test on a mismatch, because the loop indexes both lists by the same number.
    ASSERT_EQ(Panes::all().size(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_EQ(Panes::raw(Panes::all()[i]), names[i]);
        EXPECT_EQ(Panes::fromRaw(names[i]), Panes::all()[i]);
        EXPECT_FALSE(Panes::icon(Panes::all()[i]).isEmpty());
    }
    for (const char* unknown : {"home", "HOME", "", " Home", "Settings ", "Pill"})
        EXPECT_FALSE(Panes::fromRaw(QString::fromUtf8(unknown)).has_value()) << unknown;
}

TEST_F(MainWindowTest, EveryPageNotBuiltYetIsAPlaceholderOfItsOwnName) {
    // Owns the pages built in the loop and deletes them when the test ends.
    QWidget parent;
    for (Pane pane : Panes::all()) {
        QWidget* page = Pages::build(pane, &parent);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->parent(), &parent);
        // For a built page only its existence and its parent are checked; the name checks apply to
        // placeholders.
        if (Pages::isBuilt(pane)) continue;
        auto* placeholder = qobject_cast<PlaceholderPage*>(page);
        ASSERT_NE(placeholder, nullptr) << Panes::raw(pane).toStdString();
        EXPECT_EQ(placeholder->name(), Panes::raw(pane));
        EXPECT_EQ(placeholder->findChild<QLabel*>()->text(), Panes::raw(pane));
    }
}

TEST_F(MainWindowTest, SidebarListsEveryPageInOrderAndMarksOnlyTheCurrentOne) {
    MainView view;
    const QList<SidebarRow*>& rows = view.sidebar()->rows();
    ASSERT_EQ(rows.size(), Panes::all().size());
    for (int i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]->pane(), Panes::all()[i]);
        EXPECT_EQ(rows[i]->text(), Panes::raw(Panes::all()[i]));
        const bool current = rows[i]->pane() == Pane::home;
        EXPECT_EQ(rows[i]->current(), current);
        EXPECT_EQ(rows[i]->font().weight(), current ? QFont::DemiBold : QFont::Normal);
    }
    EXPECT_EQ(view.pane(), Pane::home);
    EXPECT_EQ(pageName(view), "Home");
}

// Keyboard users reach every page: Tab lands on the current page's row, the arrows move between rows
// and Return opens one; Ctrl+1 … Ctrl+9 open the first nine pages and Ctrl+, the settings.
TEST_F(MainWindowTest, EveryPageIsReachedByKeyboard) {
    MainView view;
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    const QList<Pane>& panes = Panes::all();
    // The sidebar is a single Tab stop: only the current page's row accepts Tab, and the arrows do
    // the rest.
    for (SidebarRow* row : view.sidebar()->rows())
        EXPECT_EQ(bool(row->focusPolicy() & Qt::TabFocus), row->pane() == Pane::home);
    for (int i = 0; i < panes.size(); ++i) {
        SCOPED_TRACE(Panes::raw(panes[i]).toStdString());
        // Starting again from Home, the first row, makes i presses of Down land on row i: for i =
        // 2, focus goes Home, Pill tools, Proofread & Crux.
        view.setPane(Pane::home);
        view.sidebar()->row(Pane::home)->setFocus(Qt::TabFocusReason);
        // The focused widget is looked up anew for each press, since the press before it moved the
        // focus to another row.
        for (int step = 0; step < i; ++step) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        auto* focused = qobject_cast<SidebarRow*>(QApplication::focusWidget());
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused->pane(), panes[i]);
        QTest::keyClick(focused, Qt::Key_Return);
        EXPECT_EQ(view.pane(), panes[i]);
        // The Tab stop has moved along with the current page.
        EXPECT_TRUE(view.sidebar()->row(panes[i])->focusPolicy() & Qt::TabFocus);
    }
    for (int i = 0; i < 9; ++i) {
        // Qt's digit key codes are consecutive, so i = 8 gives Ctrl+9, which opens the ninth page,
        // Your words.
        QTest::keyClick(&view, Qt::Key(Qt::Key_1 + i), Qt::ControlModifier);
        EXPECT_EQ(view.pane(), panes[i]) << i + 1;
    }
    QTest::keyClick(&view, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(view.pane(), Pane::settings);
}

// Screen readers hear each row's whole title and which page is shown; a title's "&" takes no shortcut.
TEST_F(MainWindowTest, SidebarRowsTellScreenReadersTheirTitleAndTheCurrentPage) {
    MainView view;
    // Both interfaces are fetched once and asked again after the page changes, so the selected
    // state has to be worked out at each query and not stored.
    QAccessibleInterface* tools = QAccessible::queryAccessibleInterface(view.sidebar()->row(Pane::tools));
    QAccessibleInterface* home = QAccessible::queryAccessibleInterface(view.sidebar()->row(Pane::home));
    ASSERT_NE(tools, nullptr);
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(tools->text(QAccessible::Name), "Proofread & Crux");
    EXPECT_EQ(tools->role(), QAccessible::PageTab);
    EXPECT_TRUE(home->state().selected);
    EXPECT_FALSE(tools->state().selected);
    EXPECT_TRUE(view.sidebar()->row(Pane::tools)->shortcut().isEmpty());
    view.setPane(Pane::tools);
    EXPECT_TRUE(tools->state().selected);
    EXPECT_FALSE(home->state().selected);
}

// The focused row draws a ring; the others do not.
TEST_F(MainWindowTest, TheFocusedRowShowsItsFocus) {
    MainView view;
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    // Meetings is not the current page, so the row has no current-page fill and the two pictures
    // can differ by its focus alone.
    SidebarRow* row = view.sidebar()->row(Pane::meetings);
    const QImage plain = row->grab().toImage();
    row->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(row->hasFocus());
    EXPECT_NE(row->grab().toImage(), plain);
}

// A page opened by a shortcut or by a request (a PDF handed over) takes the focus to its own row: the row
// focused before would keep its ring beside the new row's fill, and two rows would look chosen.
TEST_F(MainWindowTest, OnlyTheCurrentRowIsLitAfterAShortcutOrARequest) {
    MainView view;
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    // Lists the rows that look chosen, whether by being current or by holding focus. If focus
    // stayed behind on Metrics after Ctrl+3, the result would be "Proofread & Crux, Metrics" and
    // the comparison would fail.
    const auto lit = [&view] {
        QStringList out;
        for (SidebarRow* row : view.sidebar()->rows())
            if (row->current() || row->hasFocus()) out << Panes::raw(row->pane());
        return out.join(QStringLiteral(", "));
    };
    // The click puts the focus on a sidebar row first; without that there would be no old ring for
    // the shortcut to leave behind.
    QTest::mouseClick(view.sidebar()->row(Pane::metrics), Qt::LeftButton);
    ASSERT_TRUE(view.sidebar()->row(Pane::metrics)->hasFocus());
    QTest::keyClick(&view, Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(lit(), "Proofread & Crux");
    ShotsNav::shared().setPane(Pane::sign);
    EXPECT_EQ(lit(), "Sign");
    // Focus elsewhere stays where it is.
    QPushButton outside(&view);
    // A child added to a parent already on screen stays hidden until shown, and a hidden widget
    // cannot hold the focus.
    outside.show();
    outside.setFocus();
    QTest::keyClick(&view, Qt::Key_1, Qt::ControlModifier);
    EXPECT_TRUE(outside.hasFocus());
    EXPECT_EQ(lit(), "Home");
}

TEST_F(MainWindowTest, PressingARowShowsItsPageBuiltAfresh) {
    MainView view;
    view.show();
    QSignalSpy changes(&view, &MainView::paneChanged);
    // The guarded pointer turns null when the page is destroyed, which is how its deletion is seen
    // below.
    QPointer<QWidget> home = view.page();
    QTest::mouseClick(view.sidebar()->row(Pane::metrics), Qt::LeftButton);
    EXPECT_EQ(view.pane(), Pane::metrics);
    EXPECT_EQ(pageName(view), "Metrics");
    // Deferred deletions wait for the event loop, which this test never enters, so they are
    // delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(home.isNull());  // the old page is gone, not hidden
    EXPECT_TRUE(view.sidebar()->row(Pane::metrics)->current());
    EXPECT_FALSE(view.sidebar()->row(Pane::home)->current());
    // Pressing the current row again keeps its page.
    QPointer<QWidget> metrics = view.page();
    QTest::mouseClick(view.sidebar()->row(Pane::metrics), Qt::LeftButton);
    EXPECT_EQ(view.page(), metrics.data());
    // Two clicks but one signal: the second click asked for the page already shown.
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(MainWindowTest, ARequestWhileTheViewIsShownSwitchesAtOnceAndIsCleared) {
    MainView view;
    view.show();
    ShotsNav::shared().setPane(Pane::metrics);
    EXPECT_EQ(view.pane(), Pane::metrics);
    EXPECT_FALSE(ShotsNav::shared().pane().has_value());
    // The page already shown: unchanged, and the request is still used up.
    QPointer<QWidget> page = view.page();
    ShotsNav::shared().setPane(Pane::metrics);
    EXPECT_EQ(view.page(), page.data());
    EXPECT_FALSE(ShotsNav::shared().pane().has_value());
    // While the window is closed the view still takes requests.
    view.hide();
    // The view was shown once before it was hidden, unlike one that has never appeared, which
    // leaves the request pending.
    ShotsNav::shared().setPane(Pane::words);
    EXPECT_EQ(view.pane(), Pane::words);
    EXPECT_FALSE(ShotsNav::shared().pane().has_value());
}

TEST_F(MainWindowTest, ARequestMadeBeforeTheViewAppearsIsTakenWhenItDoes) {
    ShotsNav::shared().setPane(Pane::sign);
    MainView view;
    EXPECT_EQ(view.pane(), Pane::home);
    EXPECT_EQ(ShotsNav::shared().pane(), Pane::sign);  // not taken before it is on screen
    view.show();
    EXPECT_EQ(view.pane(), Pane::sign);
    EXPECT_EQ(pageName(view), "Sign");
    EXPECT_FALSE(ShotsNav::shared().pane().has_value());
}

TEST_F(MainWindowTest, HowToButtonOnlyOnPagesWithGuides) {
    QList<QStringList> made;
    // The builder records the guide ids it is asked for. The list is declared before the view, so
    // it outlives the view that may call the builder.
    HowToSeam::install(
        [&](const QStringList& ids, QWidget* parent) -> QWidget* {
            made.append(ids);
            return new QPushButton(QStringLiteral("?"), parent);
        },
        {});
    MainView view;
    view.resize(1000, 700);
    view.show();
    ASSERT_NE(view.howToButton(), nullptr);
    // Reading with value() gives an empty list if the builder was never called, so the check fails
    // without an out-of-range access.
    EXPECT_EQ(made.value(0), (QStringList{"pill", "talk"}));
    // Over the detail area's top right corner.
    const QRect box = view.howToButton()->geometry();
    EXPECT_EQ(box.top(), 40);
    // QRect's right() is left + width - 1, hence the extra 1. In a parent 780 wide, a button 30
    // wide at x = 726 has right() = 755, and 780 - 755 - 1 = 24.
    EXPECT_EQ(view.howToButton()->parentWidget()->width() - box.right() - 1, 24);
    // Starting from Home, which has a button, the first step also proves that an existing button
    // is taken away.
    for (Pane none : {Pane::sign, Pane::words, Pane::metrics, Pane::settings}) {
        view.setPane(none);
        EXPECT_EQ(view.howToButton(), nullptr) << Panes::raw(none).toStdString();
    }
    view.setPane(Pane::tools);
    ASSERT_NE(view.howToButton(), nullptr);
    EXPECT_EQ(made.last(), (QStringList{"proofread", "crux", "massage"}));
}

TEST_F(MainWindowTest, WithoutTheGuidesInstalledNoPageHasAButton) {
    // Relies on the hooks being empty, as the fixture leaves them after each test.
    MainView view;
    view.show();
    EXPECT_EQ(view.howToButton(), nullptr);
}

TEST_F(MainWindowTest, WindowOpensAt980By640AndNeverShrinksBelow940By620) {
    MainWindow window;
    EXPECT_EQ(window.windowTitle(), "Parlune");
    EXPECT_FALSE(window.windowIcon().pixmap(32, 32).isNull());  // its own icon, installed or not
    window.open();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.centralWidget()->size(), QSize(980, 640));
    // Asks for less than the minimum in both directions; the central widget is measured because
    // the limits apply to the content.
    window.resize(500, 300);
    EXPECT_GE(window.centralWidget()->width(), 940);
    EXPECT_GE(window.centralWidget()->height(), 620);
    // 220 wide as designed, or as wide as the longest page name needs at this desktop's font.
    EXPECT_GE(window.view()->sidebar()->width(), 220);
    for (const SidebarRow* row : window.view()->sidebar()->rows())
        EXPECT_GE(row->width(), row->sizeHint().width()) << row->text().toStdString();
}

TEST_F(MainWindowTest, ClosedWindowComesBackOnTheLastPage) {
    MainWindow window;
    window.showPage(Pane::meetings);
    EXPECT_EQ(window.view()->pane(), Pane::meetings);
    window.close();
    EXPECT_FALSE(window.isVisible());
    window.open();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.view()->pane(), Pane::meetings);
}

TEST_F(MainWindowTest, APageMayAskForAnotherPageFromItsOwnControl) {
    MainView view;
    view.show();
    // The button is a child of the page it asks to leave. The request switches the view at once,
    // inside the click handler, so deleting the old page on the spot would destroy the button
    // while its handler still runs.
    auto* go = new QPushButton(QStringLiteral("Settings"), view.page());
    QObject::connect(go, &QPushButton::clicked, go, [go] {
        ShotsNav::shared().setPane(Pane::settings);
        go->setText(QStringLiteral("still here"));  // the page must outlive its own handler
    });
    go->show();
    QTest::mouseClick(go, Qt::LeftButton);
    EXPECT_EQ(view.pane(), Pane::settings);
    EXPECT_EQ(pageName(view), "Settings");
}

}  // namespace
