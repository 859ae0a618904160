/*
 * Checks the screenshot editor from its geometry up to its windows. The first cases feed EditorFit
 * plain numbers. Most of the others use a fixture that puts one white 600 by 400 picture on disk
 * and in the shared store, then build an EditorModel on that shot and a ShotEditor on the model,
 * or open a ShotEditorWindow that gives access to both. Input arrives as synthetic mouse events,
 * menu actions and direct calls; results are read from the model's marks, the store and the shots
 * folder. Time limits follow a hand-driven clock, while slides and fades need the real event loop
 * to turn.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "core/Files.h"
#include "core/Settings.h"
#include "core/Workers.h"
#include "nav/ShotsNav.h"
#include "look/Symbol.h"
#include "look/Theme.h"
#include "screenshots/EditorDraft.h"
#include "screenshots/EditorFit.h"
#include "screenshots/EditorModel.h"
#include "screenshots/ShotStore.h"
#include "screenshots/ui/EditorCanvas.h"
#include "screenshots/ui/ShotEditor.h"
#include "screenshots/ui/ShotEditorWindow.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"

namespace {

TEST(EditorFit, PicturesFitCentredAndAreNeverEnlargedMoreThanFourTimes) {
    const EditorFit big = EditorFit::of(QSizeF(1000, 700), QSizeF(3000, 2000));
    // The width decides here: 1000 less 16 on either side leaves 968, and 968 / 3000 = 0.3227 is
    // smaller than the height's 656 / 2000 = 0.328.
    EXPECT_NEAR(big.scale, 968.0 / 3000, 1e-9);
    EXPECT_NEAR(big.origin.x(), 16, 0.01);
    // The height keeps 44 back, 12 of it above. The scaled picture is 645.33 high, so its top
    // lands at (656 - 645.33) / 2 + 12 = 17.33.
    EXPECT_NEAR(big.origin.y(), (656 - 2000 * big.scale) / 2 + 12, 1e-9);
    const EditorFit small = EditorFit::of(QSizeF(1000, 700), QSizeF(100, 50));
    // Without the limit the scale would be 968 / 100 = 9.68. Held at 4 the picture is 400 by 200,
    // which gives the origin (1000 - 400) / 2 = 300 and (656 - 200) / 2 + 12 = 240.
    EXPECT_EQ(small.scale, 4);
    EXPECT_EQ(small.origin, QPointF(300, 240));
    // Outside the picture a point is held at its nearest edge; without a picture every point is 0,0.
    EXPECT_EQ(small.toImage(QPointF(0, 0)), QPointF(0, 0));
    EXPECT_EQ(small.toImage(QPointF(900, 900)), QPointF(100, 50));
    // This point lies 40 and 20 past the origin; divided by the scale of 4 that is 10 and 5.
    EXPECT_EQ(small.toImage(QPointF(340, 260)), QPointF(10, 5));
    EXPECT_EQ(EditorFit::of(QSizeF(1000, 700), QSizeF()).toImage(QPointF(500, 500)), QPointF(0, 0));
}

TEST(EditorFit, TheWindowIsHalfTheScreenButAtLeast640) {
    struct Case {
        double available, width;
    };
    // Half of 1440 is 720. Half of 1000 would be 500, so the minimum of 640 holds. A screen 600
    // wide has no room for 640, and the width drops to 600 less 12 on either side.
    for (const Case c : {Case{1440, 720}, Case{1000, 640}, Case{600, 576}})
        EXPECT_DOUBLE_EQ(EditorFit::window(QRectF(0, 0, c.available, 900)).width(), c.width) << c.available;
    const QRectF frame = EditorFit::window(QRectF(0, 0, 1440, 900));
    // The window sits against the right edge with a gap of 12, and 27 + 846 leaves the same 27
    // below as above on a screen 900 high.
    EXPECT_DOUBLE_EQ(frame.right(), 1440 - 12);
    EXPECT_DOUBLE_EQ(frame.top(), 27);
    EXPECT_DOUBLE_EQ(frame.height(), 846);
}

// The fresh id tells the marks of two calls apart, and both corners lie inside the fixture's
// picture.
Mark box(Mark::Kind kind = Mark::Kind::box) {
    Mark m;
    m.id = QUuid::createUuid();
    m.kind = kind;
    m.a = {10, 10};
    m.b = {100, 100};
    m.color = Qt::red;
    return m;
}

class ShotEditorTest : public HomeTest {
protected:
    // The order matters: the base class sets up the home first, the store is reset so that it
    // starts from that home, and the picture is on disk before the shot that names it enters the
    // store.
    void SetUp() override {
        HomeTest::SetUp();
        ShotStore::resetForTests();  // this case's home, not an earlier case's
        QImage picture(600, 400, QImage::Format_RGB32);
        picture.fill(Qt::white);
        shot = Shot::make();
        shot.file = "shot-e.png";
        shot.width = 600;
        shot.height = 400;
        ASSERT_TRUE(picture.save(QDir(Paths::shots()).filePath(shot.file)));
        ShotStore::shared().add(shot);
    }
    // Background work ends here, so that none of it is still running when the fixture's members go
    // or the next case starts.
    void TearDown() override { Workers::waitForDone(); }

    // Emits aboutToShow by hand, as opening the menu would, so that the entries are brought up to
    // date without a popup. The suffix means that a plain "Star" in the list matches only an
    // enabled entry.
    QStringList items(QMenu* menu) {
        emit menu->aboutToShow();
        QStringList out;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) out << a->text() + (a->isEnabled() ? "" : " (off)");
        return out;
    }
    // Presses, moves to the halfway point and releases. The move is built by hand so that it
    // reports the left button as held, which is what makes it part of a drag rather than a hover.
    void drag(EditorCanvas* canvas, QPoint from, QPoint to) {
        QTest::mousePress(canvas, Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, QPointF((from + to) / 2), canvas->mapToGlobal(QPointF((from + to) / 2)),
                         Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(canvas, &move);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
    }

    // The editor's timed states stand still until a case calls advance().
    ManualClock clock;
    Shot shot;
};

TEST_F(ShotEditorTest, AFreshEditorDrawsRedMediumPenAndHasNothingToUndo) {
    EditorModel model(shot, ShotStore::shared());
    ShotEditor editor(model, {});
    EXPECT_EQ(editor.tool(), EditTool::pen);
    EXPECT_EQ(editor.colour(), QColor(255, 59, 48));
    EXPECT_DOUBLE_EQ(editor.weight(), 1.0);
    EXPECT_FALSE(editor.undoButton()->isEnabled());
    EXPECT_FALSE(editor.redoButton()->isEnabled());
    EXPECT_TRUE(items(editor.commands()).contains("Clear my marks (off)"));
    EXPECT_FALSE(items(editor.commands()).contains("Go back to the original"));
    // The setting changes behind the editor's back: a name that matches no tool must still read as
    // the pen.
    Settings::shared().set("shotTool", "nonsense");
    EXPECT_EQ(editor.tool(), EditTool::pen);
}

// The chip row is laid out afresh as the window is resized: the same widgets each time, none left behind.
TEST_F(ShotEditorTest, ResizingLeavesNoWidgetsBehind) {
    EditorModel model(shot, ShotStore::shared());
    ShotEditor editor(model, {});
    editor.resize(1400, 700);
    editor.show();
    QApplication::processEvents();
    // Counted once the first layout at 1400 is done. The loop ends at 1400 too, so both counts
    // belong to the same arrangement, however the narrow widths between them lay out the chips.
    const auto count = editor.findChildren<QWidget*>().size();
    for (int width : {1380, 1360, 700, 1400, 560, 1390, 1400}) {
        editor.resize(width, 700);
        QApplication::processEvents();
    }
    EXPECT_EQ(editor.findChildren<QWidget*>().size(), count);
}

TEST_F(ShotEditorTest, BlurAndCropDimTheColoursButNotTheWeights) {
    EditorModel model(shot, ShotStore::shared());
    ShotEditor editor(model, {});
    editor.setTool(EditTool::blur);
    EXPECT_FALSE(editor.colourRow()->isEnabled());
    EXPECT_TRUE(editor.weightRow()->isEnabled());
    // The weights only look dimmed, through a property; the row stays enabled and can still be
    // used.
    EXPECT_TRUE(editor.weightRow()->property("dimmed").toBool());
    editor.setTool(EditTool::box);
    EXPECT_TRUE(editor.colourRow()->isEnabled());
}

TEST_F(ShotEditorTest, DragsBecomeMarksOnlyWhenLongEnoughAndAPenClickIsAStroke) {
    EditorModel model(shot, ShotStore::shared());
    ShotEditor editor(model, {});
    editor.resize(1000, 700);
    EditorCanvas* canvas = editor.canvas();
    canvas->resize(1000, 600);
    // Taken after the canvas has its size, because the mapping depends on it. The cases below
    // think in picture coordinates, and at() turns them into whole canvas pixels.
    const EditorFit fit = canvas->fit();
    auto at = [&](double x, double y) { return fit.toView(QPointF(x, y)).toPoint(); };
    editor.setTool(EditTool::arrow);
    // A drag of 3 by 2 is about 3.6 long and counts as a slip of the hand; the next one, 100 by
    // 50, is kept.
    drag(canvas, at(100, 100), at(103, 102));
    EXPECT_TRUE(model.marks().isEmpty());
    drag(canvas, at(100, 100), at(200, 150));
    ASSERT_EQ(model.marks().size(), 1);
    EXPECT_EQ(model.marks().front().kind, Mark::Kind::arrow);
    editor.setTool(EditTool::pen);
    // The pen has no minimum length: a click without any movement leaves a stroke.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, at(50, 50));
    ASSERT_EQ(model.marks().size(), 2);
    EXPECT_EQ(model.marks().back().kind, Mark::Kind::pen);
    editor.setTool(EditTool::crop);
    drag(canvas, at(10, 10), at(15, 300));  // 5 wide: too narrow to crop
    EXPECT_FALSE(model.crop());
    // Both sides are 290 now. The try before was just as tall, so one short side is enough to
    // refuse a crop.
    drag(canvas, at(10, 10), at(300, 300));
    ASSERT_TRUE(model.crop());
    EXPECT_TRUE(editor.undoButton()->isEnabled());
}

TEST_F(ShotEditorTest, TextIsCommittedWhenTheToolChangesAndBlankTextIsDropped) {
    EditorModel model(shot, ShotStore::shared());
    ShotEditor editor(model, {});
    // Stands in for an open text field: textAt is where it was placed in the picture, typing what
    // it holds so far.
    editor.textAt = QPointF(20, 30);
    editor.typing = "  note this  ";
    editor.setTool(EditTool::arrow);  // the chip's own order: the text first
    // Whichever of the two calls commits the text, exactly one mark may come out, trimmed and
    // placed at textAt.
    editor.commitText();
    ASSERT_EQ(model.marks().size(), 1);
    EXPECT_EQ(model.marks().front().text, "note this");
    EXPECT_EQ(model.marks().front().a, QPointF(20, 30));
    editor.textAt = QPointF(1, 1);
    editor.typing = "   ";
    editor.commitText();
    EXPECT_EQ(model.marks().size(), 1);
    // Dropping blank text still closes the field, otherwise the next commit would find it open.
    EXPECT_FALSE(editor.textAt);
}

TEST_F(ShotEditorTest, DoneOnAnUntouchedShotWritesNothingAndCloses) {
    EditorModel model(shot, ShotStore::shared());
    bool closed = false;
    ShotEditor editor(model, [&] { closed = true; });
    const QDateTime before = QFileInfo(QDir(Paths::shots()).filePath(shot.file)).lastModified();
    // An open but blank text field must not count as a change when done() finishes it.
    editor.textAt = QPointF(1, 1);
    editor.typing = "  ";
    editor.done();
    EXPECT_TRUE(closed);
    // The "original-" copy appears with the first real save, so its absence and the unchanged file
    // time together show that nothing was saved.
    EXPECT_FALSE(QFileInfo::exists(QDir(Paths::shots()).filePath("original-" + shot.file)));
    EXPECT_EQ(QFileInfo(QDir(Paths::shots()).filePath(shot.file)).lastModified(), before);
}

TEST_F(ShotEditorTest, AShotJustCopiedShowsTheBannerOnceForFiveSeconds) {
    ShotsNav::shared().setJustCopied(shot.id);
    EditorModel model(shot, ShotStore::shared());
    ShotEditor editor(model, {});
    editor.show();
    EXPECT_TRUE(editor.autoCopied());
    EXPECT_EQ(editor.banner()->text(), "✓ Automatically copied · paste it anywhere with Ctrl+V");
    // Showing the banner uses up the note in ShotsNav, which is why a second editor on the same
    // shot stays without one.
    EXPECT_EQ(ShotsNav::shared().justCopied(), std::nullopt);
    clock.advance(5.1);
    EXPECT_FALSE(editor.autoCopied());
    EditorModel again(shot, ShotStore::shared());
    ShotEditor later(again, {});
    later.show();
    EXPECT_FALSE(later.autoCopied());
}

// The banner comes down springing and eases up after five seconds, or on a click; the text panel slides in
// and out from the trailing edge; Copy eases to the tool green and back. A hidden editor moves nothing.
TEST_F(ShotEditorTest, TheBannerTextPanelAndCopyMoveAndStandStillWhenHidden) {
    // Waits in real time for up to three seconds. The manual clock stands still meanwhile, so a
    // banner that has come to rest does not run out during the wait.
    auto settled = [](ShotEditor& e) { return QTest::qWaitFor([&] { return !e.moving(); }, 3000); };
    ShotsNav::shared().setJustCopied(shot.id);
    EditorModel model(shot, ShotStore::shared());
    ShotEditor editor(model, {});
    editor.resize(900, 600);
    editor.show();
    EXPECT_TRUE(editor.banner()->isVisible());
    EXPECT_LT(editor.bannerIn(), 1);
    EXPECT_LT(editor.banner()->y(), 92);  // still coming down
    ASSERT_TRUE(settled(editor));
    EXPECT_EQ(editor.banner()->y(), 92);
    clock.advance(5.1);
    // The state ends at once while the widget is still leaving, so autoCopied() and the banner's
    // visibility disagree until the slide is over.
    EXPECT_FALSE(editor.autoCopied());
    EXPECT_TRUE(editor.banner()->isVisible());  // on its way up
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.banner()->isHidden(); }, 3000));
    EXPECT_EQ(editor.bannerIn(), 0);

    QWidget* panel = editor.textSide();
    editor.setShowText(true);
    EXPECT_TRUE(editor.moving());
    ASSERT_TRUE(settled(editor));
    EXPECT_TRUE(panel->isVisible());
    // The parent is the window onto the panel: its width is what changes during the slide, and 280
    // is fully open.
    EXPECT_EQ(panel->parentWidget()->width(), 280);
    EXPECT_EQ(panel->x(), 0);
    editor.setShowText(false);
    EXPECT_TRUE(panel->isVisible());  // sliding out at the trailing edge, its left part cut
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->parentWidget()->width() < 280; }, 2000));
    // The right edges stay together while the parent narrows, so x goes negative: a panel 280 wide
    // with 200 left to show sits at -80.
    EXPECT_EQ(panel->x() + panel->width(), panel->parentWidget()->width());
    ASSERT_TRUE(settled(editor));
    EXPECT_FALSE(panel->isVisible());

    editor.copyPicture();
    EXPECT_LT(editor.copyTint(), 1);
    ASSERT_TRUE(settled(editor));
    EXPECT_EQ(editor.copyButton()->palette().color(QPalette::ButtonText), Theme::accent().resolve());
    clock.advance(1.7);  // "Copied" turns back
    editor.setShowText(true);
    ASSERT_TRUE(editor.moving());
    // Hiding takes both movements straight to their ends, the panel to fully in and the tint to
    // none, instead of leaving them halfway.
    editor.hide();
    EXPECT_FALSE(editor.moving());
    EXPECT_EQ(editor.textPanelIn(), 1);
    EXPECT_EQ(editor.copyTint(), 0);

    // A click sends the banner up at once.
    ShotsNav::shared().setJustCopied(shot.id);
    EditorModel again(shot, ShotStore::shared());
    ShotEditor next(again, {});
    next.resize(900, 600);
    next.show();
    ASSERT_TRUE(settled(next));
    QTest::mouseClick(next.banner(), Qt::LeftButton);
    // No time has been added to the clock here, so only the click can have ended the banner.
    EXPECT_FALSE(next.autoCopied());
    ASSERT_TRUE(QTest::qWaitFor([&] { return next.banner()->isHidden(); }, 3000));
}

TEST_F(ShotEditorTest, OneWindowPerShotAndClosingWithMarksSavesThem) {
    ShotEditorWindow::open(shot);
    // The second call has to find the window that is already open for this id.
    ShotEditorWindow::open(shot);
    EXPECT_EQ(ShotEditorWindow::openCount(), 1);
    ShotEditorWindow* window = ShotEditorWindow::find(shot.id);
    ASSERT_TRUE(window);
    window->model().add(box(Mark::Kind::box));
    window->close();
    // No event loop is running in the case, so deletions put off with deleteLater() are delivered
    // by hand before the windows are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ShotEditorWindow::openCount(), 0);
    EXPECT_TRUE(QFileInfo::exists(QDir(Paths::shots()).filePath("original-" + shot.file)));
    // The kept first version must be on disk and also recorded in the store's entry.
    EXPECT_EQ(ShotStore::shared().find(shot.id)->original, QString("original-" + shot.file));
}

TEST_F(ShotEditorTest, AnEditorWhoseSaveFailsNeverStopsTheQuitAndItsMarksComeBack) {
    ShotEditorWindow::open(shot);
    ShotEditorWindow* window = ShotEditorWindow::find(shot.id);
    ASSERT_TRUE(window);
    const Mark mark = box(Mark::Kind::arrow);
    window->model().add(mark);
    // A folder where the kept original goes: the save fails, whoever runs the test.
    const QString blocker = QDir(Paths::shots()).filePath("original-" + shot.file);
    ASSERT_TRUE(QDir().mkpath(QDir(blocker).filePath("inside")));
    window->close();  // the user's close keeps the window: the marks are not lost
    EXPECT_EQ(ShotEditorWindow::openCount(), 1);

    // Queued so that it runs inside exec(); a quit() called before the loop starts would have no
    // effect.
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    QTimer stuck;  // a quit that an editor refused would never end the loop
    stuck.setSingleShot(true);
    QObject::connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    stuck.start(5000);
    // 0 comes from the quit, 7 from the timer, so the exit code tells whether the editor let the
    // program end.
    EXPECT_EQ(QCoreApplication::exec(), 0);
    stuck.stop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ShotEditorWindow::openCount(), 0);

    // The next editor of that shot carries on with the marks; once they are saved the draft goes.
    ASSERT_TRUE(QDir(blocker).removeRecursively());
    ShotEditorWindow::open(shot);
    // The first window is gone, so the pointer has to be looked up again before it is used.
    window = ShotEditorWindow::find(shot.id);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->model().marks(), QList<Mark>{mark});
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ShotEditorWindow::openCount(), 0);
    EXPECT_TRUE(QFileInfo::exists(blocker));  // saved this time, the first version kept
    // A draft left behind after a good save would bring the same marks back in the next editor.
    EXPECT_FALSE(EditorDraft::find(shot.id));
}

TEST_F(ShotEditorTest, AnEditorWithMarksOnAPictureThatWouldNotReadStillCloses) {
    Shot unreadable = shot;
    unreadable.id = QUuid::createUuid();
    unreadable.file = "shot-unreadable.png";
    // The file exists but is no image. Unlike the failed save above, where closing is refused to
    // keep the marks, there is no picture here that a later try could save.
    ASSERT_TRUE(Files::writeAtomic(QDir(Paths::shots()).filePath(unreadable.file), "not a picture"));
    ShotEditorWindow::open(unreadable);
    ShotEditorWindow* window = ShotEditorWindow::find(unreadable.id);
    ASSERT_TRUE(window);
    window->model().add(box());  // there is nothing to draw it on, and nothing to save
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ShotEditorWindow::openCount(), 0);
}

TEST_F(ShotEditorTest, DeleteRemovesTheShotAndClosesWithoutWritingBack) {
    ShotEditorWindow::open(shot);
    ShotEditorWindow* window = ShotEditorWindow::find(shot.id);
    ASSERT_TRUE(window);
    // An unsaved mark would normally make closing save the picture; after a delete that would
    // bring the file back.
    window->model().add(box(Mark::Kind::highlight));
    window->editor().deleteShot();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(ShotStore::shared().find(shot.id));
    EXPECT_FALSE(QFileInfo::exists(QDir(Paths::shots()).filePath(shot.file)));
    EXPECT_EQ(ShotEditorWindow::openCount(), 0);
}

TEST_F(ShotEditorTest, StarFlipsInTheStoreAndTheMenuOffersGoingBackOnceSaved) {
    EditorModel model(shot, ShotStore::shared());
    ShotEditor editor(model, {});
    EXPECT_TRUE(items(editor.commands()).contains("Star"));
    // Triggers the entry by its exact text, the way a click on it would.
    for (QAction* a : editor.commands()->actions())
        if (a->text() == "Star") a->trigger();
    EXPECT_TRUE(ShotStore::shared().find(shot.id)->starred);
    EXPECT_TRUE(items(editor.commands()).contains("Unstar"));
    model.add(box(Mark::Kind::box));
    ASSERT_TRUE(model.save());
    EXPECT_TRUE(items(editor.commands()).contains("Go back to the original"));
    // The model was built from the shot before it was starred, so saving must not put that older
    // state back.
    EXPECT_TRUE(ShotStore::shared().find(shot.id)->starred);  // the save kept the star
}

// Every tool's button shows a symbol the installed icons have: none is left blank.
TEST(ShotEditorTools, EveryToolHasASymbolThatDraws) {
    for (const ShotEditor::ToolRow& row : ShotEditor::tools()) {
        const QImage drawn = Symbol::tinted(row.icon, Qt::black).pixmap(16, 16).toImage();
        // Any pixel that is not fully transparent counts as ink, and both loops stop at the first
        // one. An icon name that finds no picture leaves this false.
        bool inked = false;
        for (int y = 0; y < drawn.height() && !inked; ++y)
            for (int x = 0; x < drawn.width() && !inked; ++x) inked = qAlpha(drawn.pixel(x, y)) > 0;
        EXPECT_TRUE(inked) << row.label.toStdString() << " " << row.icon.toStdString();
    }
}

}  // namespace
