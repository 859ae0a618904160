#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>

#include "screenshots/MarkRenderer.h"

namespace {

Mark mark(Mark::Kind kind, QPointF a, QPointF b, QColor colour = QColor(255, 0, 0)) {
    Mark m;
    m.id = QUuid::createUuid();
    m.kind = kind;
    m.a = a;
    m.b = b;
    m.color = colour;
    if (kind == Mark::Kind::pen) m.points = {a, QPointF((a.x() + b.x()) / 2, a.y()), b};
    if (kind == Mark::Kind::text) m.text = "Hello";
    return m;
}

QImage checker(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, ((x / 3 + y / 3) % 2) ? 0xffffffff : 0xff202020);
    return image;
}

int red(const QImage& image, QRect area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.red() > 180 && c.green() < 90 && c.blue() < 90;
        }
    return n;
}

TEST(MarkRenderer, TheSizeUnitFollowsTheSmallerSide) {
    EXPECT_DOUBLE_EQ(MarkRenderer::unit(QSize(1920, 1080)), 3.6);
    EXPECT_DOUBLE_EQ(MarkRenderer::unit(QSize(400, 300)), 2);
}

TEST(MarkRenderer, EachKindDrawsWhereItsPointsSayAtTwoScales) {
    // The same marks at two picture scales: each lands in its own area, as wide as its unit says.
    for (const int scale : {1, 4}) {
        const QSize size(400 * scale, 300 * scale);
        QImage base(size, QImage::Format_RGB32);
        base.fill(Qt::white);
        const auto s = [scale](double v) { return v * scale; };
        const QList<Mark> marks = {
            mark(Mark::Kind::pen, {s(20), s(30)}, {s(120), s(30)}),
            mark(Mark::Kind::arrow, {s(20), s(80)}, {s(120), s(80)}),
            mark(Mark::Kind::box, {s(200), s(20)}, {s(300), s(100)}),
            mark(Mark::Kind::highlight, {s(200), s(150)}, {s(300), s(200)}),
            mark(Mark::Kind::text, {s(20), s(150)}, {s(20), s(150)}),
        };
        const QImage out = MarkRenderer::render(base, marks);
        ASSERT_EQ(out.size(), size);
        QDir().mkpath(PARLUNE_BINARY_DIR "/shots/marks");
        out.save(QStringLiteral(PARLUNE_BINARY_DIR "/shots/marks/kinds-%1.png").arg(scale));
        const double u = MarkRenderer::unit(size), g = 1.6 * u;
        // The pen's line is about g thick across its middle.
        int thick = 0;
        for (int y = int(s(30) - 3 * g); y < int(s(30) + 3 * g); ++y) thick += red(out, QRect(int(s(70)), y, 1, 1));
        EXPECT_NEAR(thick, g, 2.5) << scale;
        // The arrow's head is wider than its shaft near the tip.
        const double head = std::min(6 * g, 0.45 * s(100));
        EXPECT_GT(red(out, QRect(int(s(120) - 0.4 * head), int(s(70)), 1, int(s(20)))),
                  red(out, QRect(int(s(60)), int(s(70)), 1, int(s(20)))));
        // The box is hollow, the highlight filled and pale.
        EXPECT_GT(red(out, QRect(int(s(200) - g), int(s(60)), int(2 * g), 1)), 0);
        EXPECT_EQ(red(out, QRect(int(s(250)), int(s(60)), 1, 1)), 0);
        const QColor pale = out.pixelColor(int(s(250)), int(s(175)));
        EXPECT_EQ(pale.red(), 255);
        EXPECT_NEAR(pale.green(), 255 * 0.65, 4);
        // The text hangs down from its anchor.
        EXPECT_GT(red(out, QRect(int(s(20)), int(s(150)), int(s(100)), int(13 * u))), 0);
        EXPECT_EQ(red(out, QRect(int(s(20)), int(s(130)), int(s(100)), int(s(18)))), 0);
    }
}

TEST(MarkRenderer, MarksTooSmallToDrawDrawNothing) {
    QImage base(400, 300, QImage::Format_RGB32);
    base.fill(Qt::white);
    Mark dot = mark(Mark::Kind::pen, {50, 50}, {50, 50});
    dot.points = {{50, 50}};
    const QList<Mark> marks = {dot, mark(Mark::Kind::arrow, {100, 100}, {103, 102}),
                               mark(Mark::Kind::blur, {200, 200}, {202, 250})};
    const QImage out = MarkRenderer::render(base, marks);
    EXPECT_EQ(out.convertToFormat(QImage::Format_RGB32), base);
}

TEST(MarkRenderer, BlurHidesThePicturesOwnPixelsUnderTheOtherMarks) {
    const QImage base = checker(QSize(400, 300));
    const QList<Mark> marks = {mark(Mark::Kind::box, {60, 60}, {140, 140}),
                               mark(Mark::Kind::blur, {40, 40}, {160, 160})};
    const QImage out = MarkRenderer::render(base, marks);
    // Inside the blur the checkerboard is gone: each 10-pixel cell is one colour.
    const QColor a = out.pixelColor(101, 101), b = out.pixelColor(102, 103);
    EXPECT_EQ(a, b);
    EXPECT_NE(out.pixelColor(101, 101), QColor(0x20, 0x20, 0x20));
    // The box drawn before the blur in the list still shows on top of it.
    EXPECT_GT(red(out, QRect(59, 100, 3, 1)), 0);
    // Outside the blur the picture is untouched.
    EXPECT_EQ(out.pixel(10, 10), base.pixel(10, 10));
}

TEST(MarkRenderer, CropsAreRoundedOutwardsAndIgnoredWhenTooSmall) {
    EXPECT_EQ(MarkRenderer::cropRect(QRectF(10.4, 10.6, 100.2, 50.2), QSize(400, 300)), QRect(10, 10, 101, 51));
    EXPECT_EQ(MarkRenderer::cropRect(QRectF(390, 10, 100, 100), QSize(400, 300)), QRect(390, 10, 10, 100));
    EXPECT_EQ(MarkRenderer::cropRect(QRectF(500, 10, 100, 100), QSize(400, 300)), std::nullopt);
    EXPECT_EQ(MarkRenderer::cropRect(QRectF(398, 10, 100, 100), QSize(400, 300)), std::nullopt);
    const QImage base = checker(QSize(400, 300));
    EXPECT_EQ(MarkRenderer::render(base, {}, QRectF(10.4, 10.6, 100.2, 50.2)).size(), QSize(101, 51));
    EXPECT_EQ(MarkRenderer::render(base, {}, QRectF(500, 10, 100, 100)).size(), QSize(400, 300));
}

TEST(MarkRenderer, PixelCellsStartAtTheBottomLeft) {
    QImage ramp(10, 10, QImage::Format_RGB32);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) ramp.setPixel(x, y, qRgb(y * 20 + x, y * 20 + x, y * 20 + x));
    const QImage out = MarkRenderer::pixelate(ramp, QRect(0, 0, 10, 10), 4);
    // Full cells at the left and bottom, part cells two wide along the right and the top.
    EXPECT_EQ(out.pixel(0, 9), out.pixel(3, 6));
    EXPECT_NE(out.pixel(3, 9), out.pixel(4, 9));
    EXPECT_EQ(out.pixel(8, 9), out.pixel(9, 6));
    EXPECT_NE(out.pixel(7, 9), out.pixel(8, 9));
    EXPECT_EQ(out.pixel(0, 0), out.pixel(3, 1));
    EXPECT_NE(out.pixel(0, 1), out.pixel(0, 2));  // rows 0-1 are one cell, 2-5 the next
}

}  // namespace
