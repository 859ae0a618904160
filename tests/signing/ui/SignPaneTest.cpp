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

#include "core/nav/ShotsNav.h"
#include "signing/SignStore.h"
#include "signing/ui/InkPad.h"
#include "signing/ui/PageView.h"
#include "signing/ui/SignPane.h"
#include "signing/ui/SignaturePad.h"
#include "support/TestHome.h"

namespace {

class SignPaneTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        ShotsNav::shared().resetForTests();
        pdf = QDir(TestHome::root()).filePath("lease.pdf");
        QPdfWriter writer(pdf);
        writer.setResolution(72);
        QPainter painter(&writer);
        painter.drawText(QPointF(72, 72), QStringLiteral("Lease"));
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
    pad.tabs()->setCurrentIndex(1);
    pad.name()->setText("Jo Citizen");
    ASSERT_TRUE(pad.save());
    pane.selectSignature(store->signatures().first().id);

    ASSERT_TRUE(pane.openFile(pdf));
    EXPECT_FALSE(pane.saveButton()->isEnabled());  // nowhere placed yet
    PageView* view = pane.pageView();
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(view->width() / 2, view->height() / 2));
    ASSERT_TRUE(view->place());
    EXPECT_TRUE(pane.saveButton()->isEnabled());
    pane.saveButton()->click();
    const QString copy = QDir(TestHome::root()).filePath("lease (signed).pdf");
    EXPECT_TRUE(QFile::exists(copy));
    EXPECT_EQ(pane.status()->text(), "Signed copy saved: lease (signed).pdf");
    ASSERT_EQ(store->log().size(), 1);

    pane.verifyFile(copy);
    EXPECT_TRUE(pane.status()->text().startsWith("Signed with Parlune on ")) << pane.status()->text().toStdString();
    pane.verifyFile(pdf);
    EXPECT_TRUE(pane.status()->text().startsWith("Not a signed copy")) << pane.status()->text().toStdString();
}

TEST_F(SignPaneTest, AFileAskedForElsewhereOpensOnThePage) {
    {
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
    f.write("hello");
    f.close();
    SignPane pane(*store);
    EXPECT_FALSE(pane.openFile(notes));
    EXPECT_EQ(pane.status()->text(), "That file is not a PDF");
    EXPECT_TRUE(pane.file().isEmpty());
    EXPECT_FALSE(pane.signCopy());
}

TEST_F(SignPaneTest, TheDrawPadKeepsItsStrokes) {
    SignaturePad pad(*store);
    QTest::mousePress(pad.pad(), Qt::LeftButton, {}, QPoint(20, 100));
    for (int x = 30; x < 200; x += 10) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 100 + (x % 40)), pad.pad()->mapToGlobal(QPointF(x, 100)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pad.pad(), &move);
    }
    QTest::mouseRelease(pad.pad(), Qt::LeftButton, {}, QPoint(200, 100));
    ASSERT_EQ(pad.pad()->strokes().size(), 1);
    EXPECT_GT(pad.pad()->strokes()[0].size(), 10);
    const std::optional<Signature> saved = pad.save();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->kind, Signature::Kind::drawn);
    EXPECT_EQ(SignStore(store->folder()).signatures().first().strokes, pad.pad()->strokes());
}

}  // namespace
