/*
 * Walks through the setup with mouse clicks and checks which page is shown, what each page reacts
 * to and when setup counts as finished. SetupWindow holds the window and reports the end through a
 * signal and the setupDone setting. SetupView does the paging and can also be built alone, from a
 * callback for the end, a first page and a LiveState whose flags its permission pages follow. The
 * practice box's sink, the tour's functions and the downloader are shared by the process, so they
 * are cleared or cancelled after use.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "core/LiveState.h"
#include "core/Settings.h"
#include "model/ModelDownloader.h"
#include "settings/TryIt.h"
#include "settings/ui/SetupPages.h"
#include "settings/ui/SetupTour.h"
#include "settings/ui/SetupView.h"
#include "settings/ui/SetupWindow.h"
#include "support/StandInServer.h"
#include "support/StandInWhisper.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"

namespace {

// Sends half of every file it is asked for, then nothing more until it stops.
class HalfwayServer : public StandInServer {
public:
    HalfwayServer() {
        // Answers whatever path is asked for with 100 bytes of an announced 200, which the pages
        // show as 50%. It is set before start(), so no request can arrive without it.
        gate = [](const Recorded&) { return Answer::stalled(QByteArray(100, 'g'), 200); };
        start();
    }
};

class SetupWindowTest : public HomeTest {
protected:
    // Both are global. The tour's functions capture local variables of the test that installed
    // them, and the sink may lead into a view that is gone, so neither may outlive the test.
    void TearDown() override {
        SetupTour::install({}, {});
        tryItSink = nullptr;
    }
    static void next(SetupView& view) { QTest::mouseClick(view.nextButton(), Qt::LeftButton); }
    // A fixture member outlives the locals of a test body, so the windows and views built there
    // can hold a pointer to it until they are destroyed.
    LiveState live;
};

TEST_F(SetupWindowTest, ShownOnceAt620By560AndKeptWhenClosed) {
    SetupWindow setup(&live);
    // The window is made by the first show(), not with the object. Closing hides it, and the next
    // show() brings back the same widget, so a pointer to it stays good in between.
    EXPECT_EQ(setup.window(), nullptr);
    setup.show();
    QWidget* window = setup.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Set up Parlune");
    EXPECT_EQ(window->size(), QSize(620, 560));
    EXPECT_FALSE(window->windowIcon().pixmap(32, 32).isNull());
    EXPECT_EQ(setup.view()->page(), SetupView::welcome);
    setup.close();
    EXPECT_FALSE(window->isVisible());
    setup.show();
    EXPECT_EQ(setup.window(), window);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(SetupWindowTest, WalkingThroughEveryPageAndStartingTalkingFinishesSetup) {
    EXPECT_FALSE(SetupWindow::done());
    SetupWindow setup(&live);
    QSignalSpy finished(&setup, &SetupWindow::finished);
    setup.show();
    SetupView& view = *setup.view();
    EXPECT_FALSE(view.backButton()->isVisible());
    // Relies on the pages being numbered from 0 without gaps, with SetupView::done as the last.
    // That is a page number, while SetupWindow::done() tells whether setup was finished; reaching
    // the page does not make it true, pressing its button does.
    for (int page = 0; page < SetupView::done; ++page) {
        EXPECT_EQ(view.page(), page);
        EXPECT_EQ(view.nextButton()->text(), "Next");
        EXPECT_FALSE(SetupWindow::done());
        next(view);
    }
    EXPECT_EQ(view.page(), SetupView::done);
    EXPECT_TRUE(view.backButton()->isVisible());
    EXPECT_EQ(view.nextButton()->text(), "Start talking");
    next(view);
    EXPECT_TRUE(SetupWindow::done());
    EXPECT_TRUE(Settings::shared().boolean("setupDone", false));
    EXPECT_FALSE(setup.window()->isVisible());
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(SetupWindowTest, BackReturnsToTheEarlierPage) {
    // The view can open on a page in the middle; going back from there leads to the page before it
    // in order, not to the page it was opened on.
    SetupView view([] {}, SetupView::model, &live);
    view.show();
    QTest::mouseClick(view.backButton(), Qt::LeftButton);
    EXPECT_EQ(view.page(), SetupView::typing);
}

TEST_F(SetupWindowTest, ClosingTheWindowIsNotFinishing) {
    SetupWindow setup(&live);
    setup.show();
    // Closes the widget itself, as its title bar would, and not through SetupWindow::close(). The
    // setup stays unfinished either way it is left early.
    setup.window()->close();
    EXPECT_FALSE(SetupWindow::done());
}

TEST_F(SetupWindowTest, PermissionPagesFollowTheLiveFlagsAndAskUntilGranted) {
    struct Case {
        SetupView::Page page;
        const char* granted;
        // The signal that the page's button has to raise, kept as a member pointer so that one
        // loop can spy on either page.
        void (SetupView::*ask)();
    };
    for (const Case c : {Case{SetupView::microphone, "✓ microphone allowed", &SetupView::askMic},
                         Case{SetupView::typing, "✓ typing allowed", &SetupView::askAX}}) {
        // A fresh state for each case, so both flags start as not granted and nothing carries over
        // from the page before.
        LiveState state;
        SetupView view([] {}, c.page, &state);
        view.show();
        QSignalSpy asked(&view, c.ask);
        auto* page = qobject_cast<PermissionPage*>(view.pageWidget(c.page));
        // The cast gives null when the page is of another class, so the test stops here before
        // using it.
        ASSERT_NE(page, nullptr);
        EXPECT_FALSE(page->allowed());
        EXPECT_TRUE(page->askButton()->isVisible());
        EXPECT_NE(page->statusLabel()->text(), QString::fromUtf8(c.granted));
        QTest::mouseClick(page->askButton(), Qt::LeftButton);
        EXPECT_EQ(asked.count(), 1);
        const bool mic = c.page == SetupView::microphone;
        // One permission is granted and the other refused: (true, false) for the microphone page,
        // then the reverse. A page that followed the wrong flag would fail at both steps.
        state.refreshPermissions(mic, !mic);
        EXPECT_EQ(page->statusLabel()->text(), QString::fromUtf8(c.granted));
        EXPECT_FALSE(page->askButton()->isVisible());
        state.refreshPermissions(!mic, mic);  // taken back while the page is open
        EXPECT_TRUE(page->askButton()->isVisible());
    }
}

TEST_F(SetupWindowTest, TryItBoxTakesDictatedTextOnlyWhileItIsShown) {
    SetupWindow setup(&live);
    setup.show();
    SetupView& view = *setup.view();
    EXPECT_FALSE(tryItSink);
    // The sink exists just while this page is shown. It has to go when the page is left and also
    // when the window closes, or dictated text would keep landing in a box nobody sees.
    view.setPage(SetupView::tryIt);
    ASSERT_TRUE(tryItSink);
    tryItSink(QStringLiteral("Hello from the practice box."));
    auto* page = qobject_cast<TryItPage*>(view.pageWidget(SetupView::tryIt));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->box()->toPlainText(), "Hello from the practice box.");
    view.setPage(SetupView::pill);
    EXPECT_FALSE(tryItSink);
    view.setPage(SetupView::tryIt);
    EXPECT_TRUE(tryItSink);
    setup.close();
    EXPECT_FALSE(tryItSink);
}

TEST_F(SetupWindowTest, TryItNamesTheTalkKeyAsSet) {
    EXPECT_EQ(SetupView::talkName(), "Shift + Super");
    Settings::shared().set("hotkey", "rightOption");
    EXPECT_EQ(SetupView::talkName(), "Right Alt");
    Settings::shared().set("hotkey", "");
    EXPECT_EQ(SetupView::talkName(), "Shift + Super");
    // Stored again before the view is built, because the page's text is read straight after
    // construction.
    Settings::shared().set("hotkey", "rightOption");
    SetupView view([] {}, SetupView::tryIt, &live);
    EXPECT_TRUE(qobject_cast<SetupPage*>(view.pageWidget(SetupView::tryIt))->textLabel()->text().contains("Right Alt"));
}

TEST_F(SetupWindowTest, TheTourIsStoppedOnLeavingThePillPageAndAtTheEnd) {
    int stops = 0;
    // Becomes null by itself if the view deletes the button, and is still null below if the
    // builder was never called.
    QPointer<QWidget> controls;
    SetupTour::install(
        [&](QWidget* parent) -> QWidget* {
            controls = new QPushButton(QStringLiteral("Open the pill"), parent);
            return controls;
        },
        [&] { ++stops; });
    int finished = 0;
    SetupView view([&] { ++finished; }, SetupView::model, &live);
    view.show();
    // The view starts on the model page, yet the controls are there already: they are built before
    // the pill page is reached.
    ASSERT_FALSE(controls.isNull());
    EXPECT_TRUE(view.pageWidget(SetupView::pill)->isAncestorOf(controls));
    next(view);  // model → try it
    next(view);  // try it → pill
    EXPECT_EQ(stops, 0);
    // The tour is stopped on leaving its page and once more at the end, so the installed stop
    // function must cope with a tour that is no longer running.
    next(view);  // pill → done
    EXPECT_EQ(stops, 1);
    next(view);  // Start talking
    EXPECT_EQ(stops, 2);
    EXPECT_EQ(finished, 1);
}

// The pill page's note points into the bottom right corner: an arrow whose ink lies towards that corner,
// not a chevron pointing right, which reads as a section that opens and does nothing when clicked.
TEST_F(SetupWindowTest, ThePillPagesNotePointsIntoTheCorner) {
    SetupView view([] {}, SetupView::pill, &live);
    view.show();
    auto* arrow = view.pageWidget(SetupView::pill)->findChild<QLabel*>(QStringLiteral("cornerArrow"));
    ASSERT_NE(arrow, nullptr);
    const QImage ink = arrow->pixmap().toImage();
    ASSERT_FALSE(ink.isNull());
    // The ink of each quarter: top left, top right, bottom left, bottom right.
    double quarter[2][2] = {};
    // Doubling the index puts the split in the middle without fractions: with 5 rows, rows 0 to 2
    // count as top (4 < 5) and rows 3 and 4 as bottom. Summing alpha weighs soft edges by how much
    // ink they carry.
    for (int row = 0; row < ink.height(); ++row)
        for (int column = 0; column < ink.width(); ++column)
            quarter[2 * row >= ink.height()][2 * column >= ink.width()] += qAlpha(ink.pixel(column, row));
    // A chevron pointing right has as much ink above the middle as below it, so it fails this
    // first check.
    EXPECT_GT(quarter[1][1], 2 * quarter[0][1]);
    EXPECT_GT(quarter[1][1], 2 * quarter[1][0]);
}

TEST_F(SetupWindowTest, ModelPageFollowsTheDownloadItStarts) {
    HalfwayServer server;
    Settings::shared().set("modelMirror", server.base());
    Settings::shared().set("modelHost", server.base());
    SetupView view([] {}, SetupView::model, &live);
    view.show();
    auto* page = qobject_cast<ModelPage*>(view.pageWidget(SetupView::model));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->downloadButton()->isVisible());
    QTest::mouseClick(page->downloadButton(), Qt::LeftButton);
    const QString halfway = QStringLiteral("50% · you can carry on, it keeps going in the background");
    // The server stalls at this share, so the text stays put and the wait cannot miss it.
    EXPECT_TRUE(waitServing([&] { return page->statusLabel()->text() == halfway; }, 30))
        << page->statusLabel()->text().toStdString();
    EXPECT_FALSE(page->downloadButton()->isVisible());
    EXPECT_EQ(server.requests().size(), 1);
    ModelDownloader::shared().cancel();
    // The button returns once the page has heard of the cancel, so it is waited for. This also
    // keeps the shared downloader from carrying the transfer into the next test.
    EXPECT_TRUE(waitServing([&] { return page->downloadButton()->isVisible(); }, 30));
}

TEST_F(SetupWindowTest, ModelPageOffersTheSpeechModelOnlyWhereTheServerProgramIs) {
    HalfwayServer server;
    Settings::shared().set("modelHost", server.base());
    const QByteArray path = qgetenv("PATH");
    // Keeps a server program installed on this machine from being found through PATH; the old
    // value is put back at the end.
    qputenv("PATH", "/nonexistent");
    {
        SetupView view([] {}, SetupView::model, &live);
        view.show();
        auto* page = qobject_cast<ModelPage*>(view.pageWidget(SetupView::model));
        ASSERT_NE(page, nullptr);
        EXPECT_FALSE(page->speechRow()->isVisible());  // no server program: nothing to offer
    }
    StandInWhisper::setUp(QString());  // the program, no model
    SetupView view([] {}, SetupView::model, &live);
    view.show();
    auto* page = qobject_cast<ModelPage*>(view.pageWidget(SetupView::model));
    ASSERT_TRUE(page->speechRow()->isVisible());
    ASSERT_TRUE(page->speechDownloadButton()->isVisible());
    EXPECT_FALSE(page->speechCancelButton()->isVisible());
    EXPECT_FALSE(ModelDownloader::shared().downloading());  // nothing downloads unasked

    QTest::mouseClick(page->speechDownloadButton(), Qt::LeftButton);
    // The downloader takes the job within the click and drops it within the cancel below, so
    // downloading() is read without waiting. The page's texts and buttons may follow later, so
    // those are waited for.
    ASSERT_TRUE(ModelDownloader::shared().downloading());
    EXPECT_EQ(ModelDownloader::shared().downloading()->id, QStringLiteral("base.en"));
    const QString halfway = QStringLiteral("50% · you can carry on, it keeps going in the background");
    EXPECT_TRUE(waitServing([&] { return page->statusLabel()->text() == halfway; }, 30))
        << page->statusLabel()->text().toStdString();
    EXPECT_TRUE(page->speechCancelButton()->isVisible());
    EXPECT_FALSE(page->speechDownloadButton()->isVisible());
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(server.requests()[0].path.endsWith(QStringLiteral("/ggml-base.en.bin")));

    QTest::mouseClick(page->speechCancelButton(), Qt::LeftButton);
    EXPECT_FALSE(ModelDownloader::shared().downloading());
    EXPECT_TRUE(waitServing([&] { return page->speechDownloadButton()->isVisible(); }, 30));
    EXPECT_FALSE(page->speechCancelButton()->isVisible());
    qputenv("PATH", path);
}

}  // namespace

// Under Wayland the setup says at once that Parlune's own talk key cannot work, how to bind the talk
// command in the desktop's own words, and what works; its last page does not promise a key in every app.
TEST_F(SetupWindowTest, UnderWaylandTheSetupSaysHowToBindTheTalkCommand) {
    // The environment is looked at when a view is built, so each desktop below gets a new view
    // after its variable is set.
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    // XDG_CURRENT_DESKTOP may hold several names separated by colons, so GNOME has to be
    // recognised behind "ubuntu" too. The second text is searched for inside the note and need not
    // be the whole path.
    const struct {
        const char* desktop;
        const char* where;
    } desktops[] = {{"GNOME", "Settings › Keyboard › View and Customize Shortcuts › Custom Shortcuts"},
                    {"ubuntu:GNOME", "Settings › Keyboard"},
                    {"KDE", "System Settings › Shortcuts › Custom Shortcuts"},
                    {"", "your desktop's keyboard settings"}};
    for (const auto& d : desktops) {
        qputenv("XDG_CURRENT_DESKTOP", d.desktop);
        SetupView view([] {}, 0, &live);
        auto* note = view.findChild<QLabel*>(QStringLiteral("waylandNote"));
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->text().contains(QString::fromUtf8(d.where))) << d.desktop;
        EXPECT_TRUE(note->text().contains(QStringLiteral("parlune --talk"))) << d.desktop;
    }
    qunsetenv("XDG_CURRENT_DESKTOP");
    {
        SetupView view([] {}, 0, &live);
        auto* note = view.findChild<QLabel*>(QStringLiteral("waylandNote"));
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->text().contains(QStringLiteral("bind it to parlune --talk")));
        EXPECT_TRUE(note->text().contains(QStringLiteral("archive")));
        QStringList texts;
        // findChildren() also returns labels on pages that are not showing, so the promise is
        // ruled out for the whole setup and not just for the first page.
        for (const QLabel* label : view.findChildren<QLabel*>()) texts << label->text();
        EXPECT_FALSE(texts.join(u'\n').contains(QStringLiteral(" in any app, speak, and let go")));
    }
    // With the variable gone the note is not created at all, rather than hidden. Unsetting it also
    // keeps the Wayland wording out of the tests that follow.
    qunsetenv("WAYLAND_DISPLAY");
    SetupView x11([] {}, 0, &live);
    EXPECT_EQ(x11.findChild<QLabel*>(QStringLiteral("waylandNote")), nullptr);
}

// Screen readers announce the setup as a dialog.
TEST_F(SetupWindowTest, TheSetupIsADialogToScreenReaders) {
    SetupWindow setup(&live);
    setup.show();
    // Returns null when a widget has no accessible interface. Qt keeps the interface in its own
    // cache, so the test must not delete it.
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(setup.window());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Dialog);
}
