#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <cmath>

#include "look/Motion.h"
#include "pill/Arsenal.h"
#include "pill/ArsenalLayout.h"
#include "pill/DockPill.h"
#include "pill/PillFixture.h"
#include "pill/PillTour.h"
#include "pill/ui/ArsenalView.h"
#include "pill/ui/DockPillView.h"
#include "pill/ui/PillPanel.h"
#include "pill/ui/PillTourControls.h"
#include "support/PaintedText.h"
#include "todos/TodoStore.h"
#include "todos/ui/TodayCard.h"

namespace {
// The pointer moving over a view with no button held (offscreen, nothing else sends it).
void hover(QWidget* view, QPoint at) {
    QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
}

template <class View>
View* find() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* view = qobject_cast<View*>(w)) return view;
    return nullptr;
}

class TrayViewTest : public PillFixture {
protected:
    void SetUp() override {
        PillFixture::SetUp();
        PillPanel::install(tray_, pill_);
        tray_.onPick = [this](const QString& id) { picks_ << id; };
    }
    ArsenalView* open() {
        tray_.show(Arsenal::list(true, std::nullopt, QStringLiteral("Shift + Super"), false), QString());
        clock_.advance(1);
        return find<ArsenalView>();
    }
    Arsenal tray_;
    DockPill pill_;
    QStringList picks_;
};

TEST_F(TrayViewTest, UnfoldsBandByBandAndShowsEveryToolOnlyAtFullStep) {
    tray_.show(Arsenal::list(true, std::nullopt, QStringLiteral("Shift + Super"), false), QString());
    ArsenalView* view = find<ArsenalView>();
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(view->layout().bands.isEmpty());  // step 1: the edges only
    clock_.advance(0.055);
    ASSERT_EQ(view->layout().bands.size(), 1);  // the band next to the base first
    EXPECT_EQ(view->layout().tiles.first().id, QStringLiteral("talk"));
    clock_.advance(1);
    EXPECT_EQ(view->layout().bands.size(), 3);
    EXPECT_EQ(view->layout().tiles.size(), 13);
    EXPECT_FALSE(view->layout().today.isEmpty());
    EXPECT_EQ(view->geometry(), QRect(1280 - 372, 770 - 8 - 620, 356, 620));
}

TEST_F(TrayViewTest, CaptionPrefersTheTourThenTheHighlightedGuideThenTheSuggestion) {
    ArsenalView* view = open();
    ASSERT_TRUE(view);
    tray_.setHovered(std::nullopt);
    EXPECT_EQ(ArsenalView::captionText(tray_), std::nullopt);
    tray_.setSuggestion(QStringLiteral("Ready to write in Notes"));
    EXPECT_EQ(ArsenalView::captionText(tray_), QStringLiteral("Ready to write in Notes"));
    tray_.setHovered(QStringLiteral("crux"));
    EXPECT_EQ(ArsenalView::captionText(tray_),
              QStringLiteral("Highlight a long passage, then your shortcut (set one on Pill tools)"));
    tray_.setCaption(QStringLiteral("Welcome"));
    EXPECT_EQ(ArsenalView::captionText(tray_), QStringLiteral("Welcome"));
    EXPECT_FALSE(view->layout().caption.isEmpty());
}

TEST_F(TrayViewTest, MovingAcrossTilesKeepsOneHighlightAndAClickPicks) {
    ArsenalView* view = open();
    ASSERT_TRUE(view);
    const auto tiles = view->layout().tiles;
    hover(view, tiles[0].rect.center());
    EXPECT_EQ(tray_.hovered(), tiles[0].id);
    hover(view, tiles[1].rect.center());
    EXPECT_EQ(tray_.hovered(), tiles[1].id);
    QTest::mouseClick(view, Qt::LeftButton, {}, tiles[1].rect.center());
    clock_.advance(0.2);
    EXPECT_EQ(picks_, QStringList{tiles[1].id});
}

TEST_F(TrayViewTest, BandsComeInAndGoOutEasedAndAHighlightedTileGrows) {
    ArsenalView* view = open();
    ASSERT_TRUE(view);
    const auto groups = ArsenalLayout::grouped(tray_.tools());
    const QString first = QStringLiteral("band:") + groups[view->layout().bands.first().group].name;
    // Just unfolded: the bands are still coming in, then settle whole.
    EXPECT_LT(view->motion().in(first), 1.0);
    EXPECT_TRUE(view->motion().running());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->motion().running(); }, 2000));
    EXPECT_EQ(view->motion().in(first), 1.0);

    const QString id = view->layout().tiles.first().id;
    tray_.setHovered(id);
    EXPECT_LT(view->motion().grown(id), 1.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->motion().grown(id) == 1.0; }, 1000));
    EXPECT_EQ(view->motion().grown(view->layout().tiles[1].id), 0.0);

    // Folding: the band that goes fades out from the last frame drawn, then is gone.
    view->repaint();
    const int before = int(view->layout().bands.size());
    tray_.hide();
    clock_.advance(Arsenal::foldEvery);
    ASSERT_LT(int(view->layout().bands.size()), before);
    ASSERT_FALSE(view->motion().ghosts().isEmpty());
    EXPECT_FALSE(view->motion().ghosts().first().picture.isNull());
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->motion().ghosts().isEmpty(); }, 2000));

    // A hidden tray runs nothing.
    clock_.advance(0.5);
    view->hide();
    EXPECT_FALSE(view->motion().running());
    EXPECT_TRUE(view->motion().ghosts().isEmpty());
}

// The to-do card the to-do list installs is a widget of its own: it comes in and goes out with its slot.
TEST_F(TrayViewTest, TheToDoCardWidgetFadesAndScalesInAndOutWithItsSlot) {
    ArsenalView::makeTodayCard = [](Arsenal&, QWidget* parent) { return new QWidget(parent); };
    ArsenalView* view = open();
    ArsenalView::makeTodayCard = nullptr;
    ASSERT_TRUE(view && view->todayCard());
    QWidget* card = view->todayCard();
    auto* effect = qobject_cast<MotionEffect*>(card->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    const QString key = QStringLiteral("today");
    ASSERT_FALSE(view->layout().today.isEmpty());
    EXPECT_EQ(card->geometry(), view->layout().today);
    EXPECT_LT(effect->opacity(), 1);
    EXPECT_GE(effect->scale(), TrayMotion::kFrom);
    EXPECT_LT(effect->scale(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->motion().running(); }, 2000));
    EXPECT_EQ(effect->opacity(), 1);
    EXPECT_EQ(effect->scale(), 1);

    // Folding: the card stays where it was while it fades, then goes.
    const QRect was = card->geometry();
    view->repaint();
    tray_.hide();
    for (int i = 0; i < 8 && !view->layout().today.isEmpty(); ++i) clock_.advance(Arsenal::foldEvery);
    ASSERT_TRUE(view->layout().today.isEmpty());
    ASSERT_TRUE(view->isVisible());  // the bands are still folding
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(card->geometry(), was);
    ASSERT_TRUE(QTest::qWaitFor([&] { return effect->opacity() < 1; }, 2000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !card->isVisible(); }, 2000));
    EXPECT_TRUE(view->motion().ghosts().isEmpty());
}

// One click on the to-do card opens the notepad once: the card takes the press, so the tray under it does
// not open it for the same click.
TEST_F(TrayViewTest, OneClickOnTheToDoCardOpensTheNotepadOnce) {
    TodoStore store(QList<Todo>{});
    ArsenalView::makeTodayCard = [&store](Arsenal& tray, QWidget* parent) {
        return new TodayCard(
            store, [&tray] { tray.openToday(); }, parent);
    };
    ArsenalView* view = open();
    ArsenalView::makeTodayCard = nullptr;
    ASSERT_TRUE(view && view->todayCard());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->motion().running(); }, 2000));
    QTest::mouseClick(view->todayCard(), Qt::LeftButton, {}, view->todayCard()->rect().center());
    clock_.advance(1);
    EXPECT_EQ(picks_, QStringList{"today"});
}

TEST_F(TrayViewTest, TouringTheTilesTakeNoPointer) {
    ArsenalView* view = open();
    ASSERT_TRUE(view);
    tray_.setTouring(true);
    const auto tiles = view->layout().tiles;
    tray_.setHovered(tiles[2].id);
    hover(view, tiles[0].rect.center());
    QTest::mouseClick(view, Qt::LeftButton, {}, tiles[0].rect.center());
    clock_.advance(0.2);
    EXPECT_EQ(tray_.hovered(), tiles[2].id);
    EXPECT_TRUE(picks_.isEmpty());
    QTest::mouseClick(view, Qt::LeftButton, {}, view->layout().base.center());  // the base still closes
    EXPECT_TRUE(tray_.hiding());
}

TEST_F(TrayViewTest, ThePillGrowsUnderThePointerAndForANudgeAndAClickReachesTheController) {
    int clicks = 0;
    pill_.onClick = [&] { ++clicks; };
    pill_.start();
    auto* view = find<DockPillView>();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->capsule().size(), QSize(56, 10));
    hover(view, view->capsule().center());
    EXPECT_TRUE(pill_.hovering());
    EXPECT_EQ(view->capsule().size(), QSize(64, 18));
    pill_.suggest(QStringLiteral("Proofread or Massage this · "), 4);
    EXPECT_EQ(view->capsule().size(), QSize(290, 26));
    EXPECT_EQ(view->capsule().right(), 320 - 18 - 1);
    QTest::mouseClick(view, Qt::LeftButton, {}, view->capsule().center());
    EXPECT_EQ(clicks, 1);
}

// The words the tray paints stay inside the part that holds them; a tile's name and second line shrink
// to 0.8 of their size before they are cut, and are cut only when even that does not fit.
TEST_F(TrayViewTest, EveryPaintedTextFitsItsPartAndATileShrinksItsWordsBeforeCuttingThem) {
    ArsenalView* view = open();
    ASSERT_TRUE(view);
    tray_.setSuggestion(QStringLiteral("Ready to write in Notes"));
    QTest::qWait(400);  // the parts have come in
    const ArsenalView::Layout l = view->layout();
    PaintedText painted(view->size());
    {
        QPainter p(&painted);
        view->paintTray(p);
    }
    ASSERT_FALSE(painted.runs.isEmpty());
    QList<QRect> parts = {l.base, l.top, l.caption, l.today};
    for (const ArsenalView::Band& b : l.bands) parts << b.rect;
    for (const PaintedRun& run : painted.runs) {
        const std::string what = run.text.toStdString();
        const ArsenalView::Tile* tile = nullptr;
        for (const ArsenalView::Tile& t : l.tiles)
            if (t.rect.contains(run.box.topLeft().toPoint())) tile = &t;
        if (!tile) {
            const auto holder = std::find_if(parts.begin(), parts.end(),
                                             [&](const QRect& r) { return r.contains(run.box.center().toPoint()); });
            ASSERT_NE(holder, parts.end()) << what << " is painted outside every part";
            EXPECT_TRUE(QRectF(*holder).adjusted(-1, -1, 1, 1).contains(run.box)) << what;
            continue;
        }
        // The tile's words: after the circle, 7 in from its right edge.
        EXPECT_LE(run.box.right(), tile->rect.right() - 7 + 1) << what;
        const auto tool = std::find_if(tray_.tools().begin(), tray_.tools().end(),
                                       [&](const ArsenalTool& t) { return t.id == tile->id; });
        ASSERT_NE(tool, tray_.tools().end());
        const bool name = tool->name.startsWith(run.text.chopped(run.text.endsWith(u'…') ? 1 : 0));
        const QString whole = name ? tool->name : (tool->hint.isEmpty() ? tool->detail : tool->hint);
        if (run.text == whole) continue;
        QFont least = run.font;
        least.setPixelSize(int(std::ceil((name ? 12 : 9) * 0.8)));  // of the 11.5 and 9 drawn as 12 and 9 px
        const double room = tile->rect.width() - 7 - 26 - 7 - 7;
        EXPECT_GT(QFontMetricsF(least).horizontalAdvance(whole), room)
            << "cut though it fits at 0.8 of its size: " << whole.toStdString();
    }
}

// A nudge's words are painted on one line in the room after the pill's icon; the program's own nudge
// with the talk key shows whole, made smaller rather than cut.
TEST_F(TrayViewTest, ANudgesPaintedWordsFitThePillAndShrinkBeforeTheyAreCut) {
    pill_.start();
    auto* view = find<DockPillView>();
    ASSERT_TRUE(view);
    const struct {
        QString nudge;
        bool whole;
    } cases[] = {
        {QStringLiteral("Proofread or Massage this · Shift + Super"), true},
        {QStringLiteral("124 words · Crux sums it up, or write up the whole passage · Ctrl + Alt + Shift + Super"),
         false}};
    for (const auto& c : cases) {
        pill_.suggest(c.nudge, 4);
        PaintedText painted(view->size());
        view->render(&painted);
        ASSERT_EQ(painted.runs.size(), 1) << c.nudge.toStdString();
        const PaintedRun& run = painted.runs.first();
        EXPECT_LE(run.box.width(), view->capsule().width() - 12 - 12 - 18 + 1) << c.nudge.toStdString();
        EXPECT_EQ(run.text == c.nudge, c.whole) << run.text.toStdString();
        EXPECT_GE(run.font.pixelSize(), 9) << "no smaller than 0.8 of 11";
    }
}

// The glow breathes from 0.1 to 0.75 over 2.2 s and back, easing at both ends; the pill is drawn again
// as its shade changes, not at every display refresh.
TEST_F(TrayViewTest, ThePillBreathesAndIsDrawnOnlyAsItsGlowChanges) {
    const double quarter = 0.1 + 0.65 * (1 - std::cos(M_PI / 4)) / 2;
    const std::pair<qint64, double> cases[] = {{0, 0.1},      {550, quarter}, {1100, 0.425},  {2200, 0.75},
                                               {3300, 0.425}, {4400, 0.1},    {4950, quarter}};
    for (const auto& [ms, opacity] : cases) EXPECT_NEAR(DockPillView::breathAt(ms), opacity, 1e-6) << ms;

    pill_.start();
    auto* view = find<DockPillView>();
    ASSERT_TRUE(view);
    struct Paints : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++count;
            return false;
        }
    } paints;
    view->installEventFilter(&paints);
    QTest::qWait(1100);
    EXPECT_GE(paints.count, 3) << "it breathes";
    EXPECT_LE(paints.count, 20) << "a frame for each shade, not 60 a second";
}

// Resting, the pill is drawn from a frame kept for each shade of its glow, which looks as the pill drawn
// afresh does.
TEST_F(TrayViewTest, TheRestingPillIsDrawnFromFramesKeptPerShade) {
    pill_.start();
    auto* view = find<DockPillView>();
    ASSERT_TRUE(view);
    // Over the clear background of the pill's panel the two come out the same to the bit. Two kept
    // frames alike around a fresh drawing mean no new shade came between them; the breathing goes on
    // meanwhile, so several shades are met.
    view->setAttribute(Qt::WA_TranslucentBackground);
    QSet<QByteArray> shades;
    for (int attempt = 0; attempt < 40 && shades.size() < 4; ++attempt) {
        QTest::qWait(60);
        view->setKeepsFrames(true);
        const QImage kept = view->grab().toImage();
        view->setKeepsFrames(false);
        const QImage fresh = view->grab().toImage();
        view->setKeepsFrames(true);
        if (view->grab().toImage() != kept) continue;
        EXPECT_EQ(fresh, kept) << "the kept frame differs from the pill drawn afresh";
        shades.insert(QByteArray(reinterpret_cast<const char*>(kept.constBits()), int(kept.sizeInBytes())));
    }
    EXPECT_GE(shades.size(), 4) << "the comparison met several shades";
}

TEST_F(TrayViewTest, TourControlsFollowTheTour) {
    PillTour& tour = PillTour::shared();
    tour.arsenal = &tray_;
    tour.open = [this] { tray_.show(Arsenal::list(true, std::nullopt, QStringLiteral("Shift + Super"), false), {}); };
    PillTourControls controls(tour);
    QPushButton* open = nullptr;
    for (QPushButton* b : controls.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Open the pill")) open = b;
    ASSERT_TRUE(open);
    EXPECT_FALSE(open->isHidden());
    open->click();
    EXPECT_TRUE(open->isHidden());
    EXPECT_EQ(controls.status(), QStringLiteral("Opening the pill…"));
    clock_.advance(2.4 + 2.8 * 4);
    EXPECT_EQ(controls.status(), QStringLiteral("Showing Crux · 5 of 13"));
    tour.stop(true);
    EXPECT_FALSE(open->isHidden());
    EXPECT_TRUE(tray_.hiding());
}

}  // namespace
