// The Sign page: a file asked for elsewhere opens there, a placed signature gives a signed copy that the
// page's check then knows, and a file that is not a PDF is told as such.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "core/Settings.h"
#include "nav/ShotsNav.h"
#include "signing/SignStore.h"
#include "signing/ui/InkPad.h"
#include "signing/ui/PageView.h"
#include "signing/ui/SignPane.h"
#include "signing/ui/SignaturePad.h"
#include "support/TestHome.h"

namespace {

// Drives the Sign page through its widgets with synthetic clicks, on a one-page PDF and a
// signature store set up under the test home folder before each test. The usual path is to save a
// signature through the pad into the store, open the PDF, click the page view to place a mark,
// press Save, then read the status text and the store's log. ShotsNav is a shared object that
// outlives a test, so it is reset before and after each one. The windowed tests also hide and show
// a parent window to see what the page keeps.
class SignPaneTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        ShotsNav::shared().resetForTests();
        pdf = QDir(TestHome::root()).filePath("lease.pdf");
        QPdfWriter writer(pdf);
        // At 72 dots per inch one painter unit is one PDF point, so the text at (72, 72) starts an
        // inch in and an inch down from the painter's origin.
        writer.setResolution(72);
        QPainter painter(&writer);
        painter.drawText(QPointF(72, 72), QStringLiteral("Lease"));
        // Ending the painter finishes the PDF, so the file is complete on disk before a test opens
        // it.
        painter.end();
        store = std::make_unique<SignStore>(QDir(TestHome::root()).filePath("Signatures"));
    }
    void TearDown() override { ShotsNav::shared().resetForTests(); }

    QString pdf;
    std::unique_ptr<SignStore> store;
};

TEST_F(SignPaneTest, ATypedSignatureIsPlacedByAClickAndSavedAsACopy) {
    SignPane pane(*store);
    pane.resize(800, 1000);
    pane.show();
    SignaturePad pad(*store);
    // Index 1 is the tab for typed names; the drawing test stays on the tab the pad starts with
    // and gets Kind::drawn.
    pad.tabs()->setCurrentIndex(1);
    pad.name()->setText("Jo Citizen");
    ASSERT_TRUE(pad.save());
    pane.selectSignature(store->signatures().first().id);

    ASSERT_TRUE(pane.openFile(pdf));
    EXPECT_FALSE(pane.saveButton()->isEnabled());  // nowhere placed yet
    PageView* view = pane.pageView();
    // The click point comes from the view's own size, which is why the pane is resized and shown
    // first.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(view->width() / 2, view->height() / 2));
    ASSERT_TRUE(view->place());
    EXPECT_TRUE(pane.saveButton()->isEnabled());
    pane.saveButton()->click();
    // The copy lands beside the source, with " (signed)" put before the extension: lease.pdf gives
    // lease (signed).pdf.
    const QString copy = QDir(TestHome::root()).filePath("lease (signed).pdf");
    EXPECT_TRUE(QFile::exists(copy));
    EXPECT_EQ(pane.status()->text(), "Signed copy saved: lease (signed).pdf");
    ASSERT_EQ(store->log().size(), 1);

    pane.verifyFile(copy);
    EXPECT_TRUE(pane.status()->text().startsWith("Signed with Parlune on ")) << pane.status()->text().toStdString();
    // The source of a logged copy must still be told apart from the copy itself, so both files are
    // checked against the same store.
    pane.verifyFile(pdf);
    EXPECT_TRUE(pane.status()->text().startsWith("Not a signed copy")) << pane.status()->text().toStdString();
}

TEST_F(SignPaneTest, InitialsANameAndTheDateArePlacedWithTheSignatureInOneCopy) {
    SignPane pane(*store);
    pane.resize(800, 1000);
    pane.show();
    SignaturePad signaturePad(*store, nullptr, Signature::Role::signature);
    signaturePad.tabs()->setCurrentIndex(1);
    signaturePad.name()->setText("Jo Citizen");
    ASSERT_TRUE(signaturePad.save());
    SignaturePad initialsPad(*store, nullptr, Signature::Role::initials);
    EXPECT_EQ(initialsPad.windowTitle(), "New initials");
    initialsPad.tabs()->setCurrentIndex(1);
    initialsPad.name()->setText("JC");
    ASSERT_TRUE(initialsPad.save());
    // The initials were saved second and are expected first, so this relies on the store listing
    // the newest signature first.
    const Signature initials = store->signatures().first();
    EXPECT_EQ(initials.role, Signature::Role::initials);

    ASSERT_TRUE(pane.openFile(pdf));
    PageView* view = pane.pageView();
    // Takes fractions of the view's size, so the spots do not depend on the scale the page is
    // shown at. Pixels are cut to whole numbers: 0.5 of a height of 901 is y = 450.
    auto clickAt = [view](double x, double y) {
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(int(view->width() * x), int(view->height() * y)));
    };
    // Nothing to write yet: a click on the page for a name places nothing.
    pane.stampButton(SignPane::Stamp::name)->click();
    EXPECT_EQ(pane.stamp(), SignPane::Stamp::name);
    clickAt(0.3, 0.8);
    EXPECT_TRUE(view->marks().isEmpty());
    pane.nameField()->setText("Jo Citizen");
    // The name reaches the shared settings as soon as the field changes, before any mark uses it.
    EXPECT_EQ(Settings::shared().value("signName").toString(), "Jo Citizen");
    // The same spot as the refused click, which shows that the empty name was the cause and not
    // the position.
    clickAt(0.3, 0.8);
    pane.stampButton(SignPane::Stamp::date)->click();
    clickAt(0.3, 0.9);
    pane.stampButton(SignPane::Stamp::initials)->click();
    clickAt(0.8, 0.9);
    pane.stampButton(SignPane::Stamp::signature)->click();
    clickAt(0.6, 0.5);
    ASSERT_EQ(view->marks().size(), 4);
    // Placements come in the order of the clicks: name, date, initials, signature. The index
    // checks below depend on it.
    const QList<Signer::Placed> placed = view->placements();
    EXPECT_EQ(placed[0].words, "Jo Citizen");
    EXPECT_EQ(placed[1].words, Signer::dateText(QDate::currentDate()));
    ASSERT_TRUE(placed[2].signature);
    EXPECT_EQ(placed[2].signature->id, initials.id);
    ASSERT_TRUE(placed[3].signature);
    EXPECT_EQ(placed[3].signature->role, Signature::Role::signature);
    // Words are set about a line of print tall, not at a signature's width.
    EXPECT_LT(placed[0].rect.height(), 30);

    // A click on a placed mark selects it rather than placing another; Remove takes it off.
    clickAt(0.6, 0.5);
    EXPECT_EQ(view->marks().size(), 4);
    EXPECT_TRUE(pane.removeButton()->isEnabled());
    pane.removeButton()->click();
    ASSERT_EQ(view->marks().size(), 3);
    // Removing the mark also clears the selection, so there is nothing left for the button to act
    // on.
    EXPECT_FALSE(pane.removeButton()->isEnabled());

    ASSERT_TRUE(pane.saveButton()->isEnabled());
    pane.saveButton()->click();
    EXPECT_EQ(pane.status()->text(), "Signed copy saved: lease (signed).pdf");
    ASSERT_EQ(store->log().size(), 1);
    // The signature mark was removed, and the name and date marks carry only words, so the
    // initials are the one stored signature left for the log to name.
    EXPECT_EQ(store->log().first().signature, initials.id);

    // Another document starts with nothing placed.
    ASSERT_TRUE(pane.openFile(pdf));
    EXPECT_TRUE(view->marks().isEmpty());
    EXPECT_FALSE(pane.saveButton()->isEnabled());
}

TEST_F(SignPaneTest, AFileAskedForElsewhereOpensOnThePage) {
    {
        // The inner scope destroys this pane, so that the second request below is made while no
        // page exists to take it.
        SignPane pane(*store);
        ShotsNav::openSignFile(pdf);
        EXPECT_EQ(ShotsNav::shared().pane(), Pane::sign);
        EXPECT_EQ(pane.file(), pdf);
        EXPECT_FALSE(ShotsNav::shared().signFile());  // taken
    }

    // Asked for before the page exists: the page opens it when built.
    ShotsNav::openSignFile(pdf);
    SignPane later(*store);
    EXPECT_EQ(later.file(), pdf);
}

TEST_F(SignPaneTest, AFileThatIsNotAPdfIsToldAndNothingOpens) {
    const QString notes = QDir(TestHome::root()).filePath("notes.pdf");
    QFile f(notes);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The name ends in .pdf but the content does not, so the refusal has to come from reading the
    // file.
    f.write("hello");
    f.close();
    SignPane pane(*store);
    EXPECT_FALSE(pane.openFile(notes));
    EXPECT_EQ(pane.status()->text(), "That file is not a PDF");
    EXPECT_TRUE(pane.file().isEmpty());
    EXPECT_FALSE(pane.signCopy());
}

// The page placed in a window, as the main window holds it: closing the window hides the page.
struct Windowed {
    QWidget window;
    SignPane* pane;
    // The window is the pane's parent and deletes it, so the raw pointer is not deleted here. The
    // window member must stay declared before the pane, because its address is used to build the
    // pane.
    explicit Windowed(SignStore& store) : pane(new SignPane(store, &window)) {
        window.resize(800, 1000);
        // There is no layout in the window, so the pane does not follow the window's size and is
        // sized by hand.
        pane->resize(800, 1000);
        window.show();
    }
};

TEST_F(SignPaneTest, AClosedWindowLetsTheRenderedPageGoAndBringsItBackWithTheMarks) {
    Windowed w(*store);
    SignaturePad pad(*store);
    pad.tabs()->setCurrentIndex(1);
    pad.name()->setText("Jo Citizen");
    ASSERT_TRUE(pad.save());
    w.pane->selectSignature(store->signatures().first().id);
    ASSERT_TRUE(w.pane->openFile(pdf));
    PageView* view = w.pane->pageView();
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(view->width() / 2, view->height() / 2));
    ASSERT_EQ(view->marks().size(), 1);

    w.window.hide();
    EXPECT_FALSE(view->hasPicture());
    EXPECT_EQ(w.pane->file(), pdf);

    w.window.show();
    // No event loop runs between show() and this check, so the picture must be rendered again
    // within show() itself.
    EXPECT_TRUE(view->hasPicture());
    EXPECT_EQ(view->marks().size(), 1);
    EXPECT_TRUE(w.pane->saveButton()->isEnabled());
    w.pane->saveButton()->click();
    EXPECT_EQ(w.pane->status()->text(), "Signed copy saved: lease (signed).pdf");
}

TEST_F(SignPaneTest, AFileChangedWhileTheWindowWasClosedOpensAsANewDocument) {
    Windowed w(*store);
    ASSERT_TRUE(w.pane->openFile(pdf));
    PageView* view = w.pane->pageView();
    // A plain image is given straight to the view as the stamp, so this test needs no saved
    // signature.
    view->setStamp(QImage(40, 20, QImage::Format_ARGB32), {});
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(view->width() / 2, view->height() / 2));
    ASSERT_EQ(view->marks().size(), 1);
    w.window.hide();
    {
        // At the end of this scope the painter is destroyed before the writer, which completes the
        // new PDF before the window is shown again.
        QPdfWriter writer(pdf);  // the same file, now two pages long
        QPainter painter(&writer);
        painter.drawText(QPointF(72, 72), QStringLiteral("One"));
        writer.newPage();
        painter.drawText(QPointF(72, 72), QStringLiteral("Two"));
    }
    w.window.show();
    EXPECT_TRUE(view->hasPicture());
    // The path is unchanged but the content is not, so marks placed on the old pages must not
    // carry over.
    EXPECT_TRUE(view->marks().isEmpty());
    EXPECT_EQ(w.pane->file(), pdf);
    EXPECT_FALSE(w.pane->saveButton()->isEnabled());
}

TEST_F(SignPaneTest, TheDrawPadKeepsItsStrokes) {
    SignaturePad pad(*store);
    QTest::mousePress(pad.pad(), Qt::LeftButton, {}, QPoint(20, 100));
    for (int x = 30; x < 200; x += 10) {
        // A drag is a move caused by no button while the left one is held. The height zigzags with
        // x % 40: x = 30 gives y = 130, and x = 40 gives y = 100.
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 100 + (x % 40)), pad.pad()->mapToGlobal(QPointF(x, 100)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pad.pad(), &move);
    }
    QTest::mouseRelease(pad.pad(), Qt::LeftButton, {}, QPoint(200, 100));
    ASSERT_EQ(pad.pad()->strokes().size(), 1);
    // The loop sends 17 moves (x from 30 to 190), so the pad may merge or drop a few points and
    // still pass.
    EXPECT_GT(pad.pad()->strokes()[0].size(), 10);
    const std::optional<Signature> saved = pad.save();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->kind, Signature::Kind::drawn);
    // A second store on the same folder has to read the strokes back from disk, so this covers
    // saving as well as drawing.
    EXPECT_EQ(SignStore(store->folder()).signatures().first().strokes, pad.pad()->strokes());
}

}  // namespace
