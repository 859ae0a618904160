#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>

#include "nav/ShotsNav.h"
#include "look/SectionHead.h"
#include "screenshots/ShotStore.h"
#include "screenshots/Thumbs.h"
#include "screenshots/ui/ShotGrid.h"
#include "screenshots/ui/ShotHooks.h"
#include "screenshots/ui/ShotsPane.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"

namespace {

Shot add(const QString& kind, const QString& text, bool starred = false) {
    Shot s = Shot::make();
    s.kind = kind;
    s.text = text;
    s.starred = starred;
    s.file = "shot-" + text + ".png";
    ShotStore::shared().add(s);
    return s;
}

class ShotsPaneTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        ShotStore::resetForTests();  // this case's home, not an earlier case's
    }
};

TEST_F(ShotsPaneTest, AnEmptyStoreSaysWhereShotsComeFrom) {
    ShotHooks::setToolKey([](const QString& tool) { return tool == "shot" ? QString("Super S") : QString(); });
    ShotsPane pane;
    EXPECT_FALSE(pane.message()->isHidden());
    EXPECT_TRUE(pane.message()->text().contains("from Super S / Grab text in any app"));
    EXPECT_TRUE(pane.grid()->isHidden());
    ShotHooks::setToolKey({});
}

TEST_F(ShotsPaneTest, SearchAndChipsNarrowTheGridWhileTheCountStaysAll) {
    add("shot", "invoice");
    add("text", "menu", true);
    add("text", "notes");
    ShotsPane pane;
    EXPECT_EQ(pane.grid()->shots().size(), 3);
    pane.setFilter("text");
    EXPECT_EQ(pane.grid()->shots().size(), 2);
    pane.setSearch("MENU");
    ASSERT_EQ(pane.grid()->shots().size(), 1);
    EXPECT_EQ(pane.grid()->shots().front().text, "menu");
    pane.setSearch("zebra ");
    EXPECT_TRUE(pane.grid()->isHidden());
    EXPECT_EQ(pane.message()->text(), "Nothing matches “zebra ”.");
    const auto* head = pane.findChild<SectionHead*>();
    EXPECT_EQ(head->countLabel()->text(), "3");
}

TEST_F(ShotsPaneTest, TheGridFollowsTheStore) {
    ShotsPane pane;
    const Shot s = add("shot", "fresh");
    EXPECT_EQ(pane.grid()->shots().size(), 1);
    ShotStore::shared().remove(s);
    EXPECT_TRUE(pane.grid()->isHidden());
}

TEST_F(ShotsPaneTest, AnOpenRequestIsClearedAndOpensOnlyAKeptShot) {
    const Shot s = add("shot", "kept");
    QList<QUuid> opened;
    ShotHooks::setOpenEditor([&](const Shot& shot) { opened << shot.id; });
    ShotsNav::shared().setOpenShot(QUuid::createUuid());
    ShotsPane pane;
    pane.show();
    EXPECT_EQ(ShotsNav::shared().openShot(), std::nullopt);
    EXPECT_TRUE(opened.isEmpty());
    ShotsNav::shared().setOpenShot(s.id);
    EXPECT_EQ(opened, QList<QUuid>{s.id});
    EXPECT_EQ(ShotsNav::shared().openShot(), std::nullopt);
    ShotHooks::setOpenEditor({});
}

void writePicture(const Shot& s) {
    QDir().mkpath(Paths::shots());
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(QDir(Paths::shots()).filePath(s.file)));
}

// Tiles fill in: in a last row that is not full (two shots in a grid of three columns), drawn into a
// grab before the grid is on screen (a page turning in), and when a picture is written a moment after
// its record.
TEST_F(ShotsPaneTest, ATileDrawnWithoutItsPictureGetsItSoon) {
    Thumbs::clear();
    Shot grabbed = Shot::make();
    grabbed.file = "shot-grabbed.png";
    writePicture(grabbed);
    Shot late = Shot::make();
    late.file = "shot-late.png";
    ShotGrid grid;
    grid.resize(600, 400);
    grid.setShots({grabbed, late});
    ASSERT_TRUE(QFileInfo::exists(QDir(Paths::shots()).filePath(grabbed.file)));
    (void)grid.grab();
    EXPECT_TRUE(waitServing([&] { return Thumbs::cached(grabbed).has_value(); }, 5));
    grid.show();
    QCoreApplication::processEvents();
    writePicture(late);
    EXPECT_TRUE(waitServing([&] { return Thumbs::cached(late).has_value(); }, 5));
}

TEST(ShotGridLayout, ColumnsStayBetweenTheirLimits) {
    struct Case {
        int width, columns;
    };
    for (const Case c : {Case{150, 1}, Case{190, 1}, Case{393, 1}, Case{394, 2}, Case{928, 4}, Case{1000, 4}}) {
        const auto [n, w] = ShotGrid::columns(c.width);
        EXPECT_EQ(n, c.columns) << c.width;
        EXPECT_LE(w, 260);
        if (c.width >= 190) {
            EXPECT_GE(w, 190) << c.width;
        }
    }
}

}  // namespace
