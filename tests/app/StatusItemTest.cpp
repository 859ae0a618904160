#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPainter>

#include "app/ui/StatusItem.h"

namespace {

constexpr int kSize = 64;

// The program's icon as the resource draws it, for comparing with the tray's picture.
QImage programIcon() {
    QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QIcon(QStringLiteral(":/parlune/parlune.svg")).paint(&painter, image.rect());
    return image;
}

// The picture laid on a panel of one colour.
QImage onPanel(const QImage& picture, const QColor& panel) {
    QImage out(picture.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(panel);
    QPainter painter(&out);
    painter.drawImage(0, 0, picture);
    return out;
}

int grey(QRgb c) { return qGray(c); }

// How far, on average, the icon's own pixels stand from the panel behind them.
double contrast(const QImage& picture, const QColor& panel) {
    const QImage shown = onPanel(picture, panel);
    double sum = 0;
    int n = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (qAlpha(picture.pixel(x, y)) > 200) {
                sum += std::abs(grey(shown.pixel(x, y)) - qGray(panel.rgb()));
                ++n;
            }
    return n ? sum / n : 0;
}

class StatusItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A desktop without an icon theme: nothing may depend on one being found.
        QIcon::setThemeSearchPaths({});
        QIcon::setThemeName(QStringLiteral("no-such-theme"));
    }
};

TEST_F(StatusItemTest, AtRestTheTrayShowsTheProgramsOwnIconWithoutAnyTheme) {
    const QImage idle = StatusItem::picture(QStringLiteral("waveform"), std::nullopt, kSize);
    EXPECT_EQ(idle, programIcon());
    const QColor centre = idle.pixelColor(kSize / 2, kSize / 2);
    EXPECT_GT(centre.alpha(), 200);
    EXPECT_GT(centre.hsvSaturation(), 60) << "drawn in the icon's colours, not as a grey or black mark";
}

TEST_F(StatusItemTest, TheIconReadsOnLightAndDarkPanels) {
    const QImage idle = StatusItem::picture(QStringLiteral("waveform"), std::nullopt, kSize);
    EXPECT_GT(contrast(idle, Qt::white), 60);
    EXPECT_GT(contrast(idle, Qt::black), 60);
    EXPECT_GT(contrast(idle, QColor(0x2d, 0x2d, 0x2d)), 50);  // a dark theme's panel
}

// Each state keeps the icon and puts its badge over the lower right corner.
TEST_F(StatusItemTest, RecordingAndBusyDrawTheirBadgeOverTheIcon) {
    const QImage icon = programIcon();
    const QImage recording = StatusItem::picture(QStringLiteral("mic.fill"), QColor(Qt::red), kSize);
    const QImage busy = StatusItem::picture(QStringLiteral("ellipsis.circle"), std::nullopt, kSize);
    const QPoint badgeEdge(kSize * 3 / 4 - kSize / 10, kSize * 3 / 4);  // inside the badge, off its dots
    const QPoint topLeft(kSize / 4, kSize / 4);
    for (const QImage* state : {&recording, &busy}) {
        EXPECT_EQ(state->pixel(topLeft), icon.pixel(topLeft));
        EXPECT_NE(state->pixel(badgeEdge), icon.pixel(badgeEdge));
    }
    EXPECT_EQ(recording.pixelColor(badgeEdge), QColor(Qt::red));
    const QColor busyBadge = busy.pixelColor(badgeEdge);
    EXPECT_LT(busyBadge.hsvSaturation(), 30);  // neutral, not a colour that means something else
    EXPECT_LT(busyBadge.value(), 120);
    EXPECT_EQ(busy.pixelColor(kSize * 3 / 4, kSize * 3 / 4), QColor(Qt::white));  // the middle dot
}

TEST_F(StatusItemTest, UnderWaylandTheTooltipSaysTheTalkKeyNeedsX11) {
    EXPECT_EQ(StatusItem().toolTip(), "Parlune");
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    EXPECT_EQ(StatusItem().toolTip(), "Parlune · Talk with a key of your desktop's: bind it to parlune --talk");
    qunsetenv("WAYLAND_DISPLAY");
}

}  // namespace
