#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include "core/RichCopy.h"
#include "core/Settings.h"
#include "look/ActionPaddle.h"
#include "look/CopySection.h"
#include "look/OnOffSwitch.h"
#include "look/ParChip.h"
#include "look/SectionHead.h"
#include "look/SetSection.h"
#include "look/Theme.h"
#include "support/Shots.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"

namespace {
using SharedControlsTest = HomeTest;

QColor at(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

TEST_F(SharedControlsTest, ChipOnIsFullGreenOffIsPale) {
    int clicks = 0;
    ParChip chip(QStringLiteral("Arrows"), std::nullopt, false, QStringLiteral("Show arrows"), [&] { ++clicks; });
    chip.resize(chip.sizeHint());
    const QImage off = Shots::take(&chip, QStringLiteral("shared"), QStringLiteral("chip-off"));
    const QColor green = Theme::accent().resolve();
    EXPECT_EQ(Shots::count(off, green, 10), 0);  // the outline is at 45 %, the fill at 12 %
    const QColor middleOff = at(off, chip.width() / 2, 1);
    EXPECT_GT(middleOff.alpha(), 0);

    chip.setOn(true);
    const QImage on = Shots::take(&chip, QStringLiteral("shared"), QStringLiteral("chip-on"));
    EXPECT_GT(Shots::count(on, green, 10), on.width() * on.height() / 3);
    EXPECT_GT(Shots::count(on, Qt::white, 60), 5);  // white text
    EXPECT_EQ(chip.toolTip(), QStringLiteral("Show arrows"));

    QTest::mouseClick(&chip, Qt::LeftButton, {}, chip.rect().center());
    EXPECT_EQ(clicks, 1);
    QTest::mouseClick(&chip, Qt::LeftButton, {}, QPoint(1, 1));  // a corner outside the capsule
    EXPECT_EQ(clicks, 1);
}

TEST_F(SharedControlsTest, ChipWithAnIconIsWiderBySymbolAndGap) {
    ParChip plain(QStringLiteral("Text"), std::nullopt, true, {}, {});
    ParChip icon(QStringLiteral("Text"), QStringLiteral("edit-copy"), true, {}, {});
    EXPECT_EQ(icon.sizeHint().width() - plain.sizeHint().width(), 12 + 5);
    EXPECT_EQ(icon.sizeHint().height(), plain.sizeHint().height());
    icon.resize(icon.sizeHint());
    Shots::take(&icon, QStringLiteral("shared"), QStringLiteral("chip-icon"));
}

TEST_F(SharedControlsTest, PaddleLightsUpUnderThePointerAndGrowsForItsBlurb) {
    int clicks = 0;
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    auto* paddle = new ActionPaddle(QStringLiteral("Copy"), QStringLiteral("edit-copy"), QStringLiteral("⌘C"),
                                    QStringLiteral("Puts the picture on the clipboard."), [&] { ++clicks; });
    column->addWidget(paddle);
    host.resize(600, 200);
    host.show();
    EXPECT_EQ(paddle->width(), 600 - column->contentsMargins().left() - column->contentsMargins().right());
    EXPECT_EQ(paddle->height(), paddle->heightForWidth(paddle->width()));  // as tall as its content, no taller

    const QImage rest = Shots::take(paddle, QStringLiteral("shared"), QStringLiteral("paddle-rest"));
    const QColor green = Theme::accent().resolve();
    EXPECT_LT(Shots::count(rest, green, 10), 50);

    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(paddle, &enter);
    EXPECT_TRUE(paddle->hover());
    ASSERT_TRUE(waitServing([&] { return paddle->hoverAmount() >= 1.0; }));
    const QImage lit = Shots::take(paddle, QStringLiteral("shared"), QStringLiteral("paddle-hover"));
    EXPECT_GT(Shots::count(lit, green, 10), lit.width() * lit.height() / 2);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(paddle, &leave);
    EXPECT_FALSE(paddle->hover());
    ASSERT_TRUE(waitServing([&] { return paddle->hoverAmount() <= 0.0; }));

    QTest::mouseClick(paddle, Qt::LeftButton, {}, paddle->rect().center());
    EXPECT_EQ(clicks, 1);

    ActionPaddle longer(QStringLiteral("Copy"), QStringLiteral("edit-copy"), QStringLiteral("⌘C"),
                        QString(40, QLatin1Char(' ')).replace(QLatin1Char(' '), QStringLiteral("word ")), {});
    EXPECT_GT(longer.heightForWidth(300), paddle->heightForWidth(300) + 30);
    EXPECT_GT(longer.heightForWidth(300), longer.heightForWidth(900));
    longer.resize(300, longer.heightForWidth(300));
    Shots::take(&longer, QStringLiteral("shared"), QStringLiteral("paddle-long"));
}

TEST_F(SharedControlsTest, SectionHeadShowsCapitalsAndACountOfZero) {
    SectionHead none(QStringLiteral("Saved"));
    EXPECT_EQ(none.titleLabel()->text(), QStringLiteral("SAVED"));
    EXPECT_TRUE(none.countLabel()->isHidden());
    auto* trailing = new QLabel(QStringLiteral("Clear"));
    SectionHead zero(QStringLiteral("Saved"), 0, trailing);
    zero.resize(320, zero.sizeHint().height());
    zero.show();
    EXPECT_EQ(zero.countLabel()->text(), QStringLiteral("0"));
    EXPECT_FALSE(zero.countLabel()->isHidden());
    EXPECT_EQ(trailing->geometry().right(), zero.width() - 1);  // pushed to the right end
    Shots::take(&zero, QStringLiteral("shared"), QStringLiteral("section-head"));
}

TEST_F(SharedControlsTest, CopySectionStoresItsChoicesAndDescribesThem) {
    CopySection section;
    EXPECT_EQ(section.titleLabel()->text(), QStringLiteral("COPYING"));
    EXPECT_EQ(section.fontPicker()->count(), 6);
    EXPECT_EQ(section.sizePicker()->itemText(3), QStringLiteral("14 pt"));
    EXPECT_EQ(section.row()->descriptionLabel()->text(), CopySection::description(QStringLiteral("Aptos"), 12));
    EXPECT_TRUE(section.row()->descriptionLabel()->text().startsWith(
        QStringLiteral("What you copy from Proofread, Crux, notes and answers pastes in black Aptos 12 pt, so")));

    section.fontPicker()->setCurrentIndex(5);
    emit section.fontPicker()->activated(5);
    section.sizePicker()->setCurrentIndex(4);
    emit section.sizePicker()->activated(4);
    EXPECT_EQ(Settings::shared().string(QStringLiteral("copyFont")), QStringLiteral("Georgia"));
    EXPECT_EQ(RichCopy::size(), 16);
    ASSERT_TRUE(waitServing(
        [&] { return section.row()->descriptionLabel()->text().contains(QStringLiteral("Georgia 16 pt")); }));

    section.resize(640, std::max(section.sizeHint().height(), section.heightForWidth(640)));
    Shots::take(&section, QStringLiteral("shared"), QStringLiteral("copy-section"));
}

TEST_F(SharedControlsTest, SetRowPadsAndPutsTheControlAtTheRight) {
    auto* control = new QLabel(QStringLiteral("[x]"));
    SetRow row(QStringLiteral("Title"), QStringLiteral("A description that wraps over lines when narrow."), control);
    row.resize(400, row.sizeHint().height());
    row.show();
    EXPECT_EQ(control->geometry().right(), 400 - 16 - 1);
    EXPECT_EQ(row.titleLabel()->geometry().left(), 16);
    EXPECT_TRUE(row.descriptionLabel()->wordWrap());
}
}  // namespace

namespace {

// The painted controls people reach with Tab show where the focus is: a ring in the highlight colour.
TEST_F(SharedControlsTest, ThePaintedSwitchAndChipsDrawAFocusRing) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* chip = new ParChip(QStringLiteral("Concise"), std::nullopt, false, QString(), {});
    auto* big = new OnOffSwitch(true);
    layout->addWidget(chip);
    layout->addWidget(big);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const QColor ring = window.palette().color(QPalette::Highlight);
    for (QWidget* control : {static_cast<QWidget*>(chip), static_cast<QWidget*>(big)}) {
        SCOPED_TRACE(control->metaObject()->className());
        EXPECT_TRUE(control->focusPolicy() & Qt::TabFocus);
        window.setFocus();
        const QImage plain = control->grab().toImage();
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(control->hasFocus());
        const QImage focused = control->grab().toImage();
        EXPECT_EQ(Shots::count(plain, ring, 20), 0);
        EXPECT_GT(Shots::count(focused, ring, 20), control->width());  // around the edge
    }
}

}  // namespace
