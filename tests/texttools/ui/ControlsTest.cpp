// The tools' colours and mode buttons in both appearances, the crux body, and the archive rows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTimeZone>
#include <QToolButton>

#include "support/TestHome.h"
#include "texttools/Samples.h"
#include "texttools/ui/ArchiveRow.h"
#include "texttools/ui/CruxBody.h"
#include "texttools/ui/ModeButton.h"
#include "texttools/ui/ToolColors.h"

namespace {

QColor rgb(double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b)); }

bool near(const QColor& a, const QColor& b) {
    return std::abs(a.redF() - b.redF()) < 0.003 && std::abs(a.greenF() - b.greenF()) < 0.003 &&
           std::abs(a.blueF() - b.blueF()) < 0.003 && a.alphaF() == b.alphaF();
}

TEST(ToolColorsTest, EachColourInBothAppearances) {
    struct Case {
        const char* name;
        const DynamicColor& colour;
        QColor light, dark;
    };
    const Case cases[] = {
        {"green", ToolColors::green(), rgb(0.06, 0.42, 0.40), rgb(0.36, 0.76, 0.71)},
        {"ivory", ToolColors::ivory(), rgb(0.973, 0.957, 0.918), rgb(0.93, 0.9, 0.83)},
        {"ivoryInk", ToolColors::ivoryInk(), rgb(0.063, 0.3, 0.28), rgb(0.063, 0.3, 0.28)},
        {"ivoryAccent", ToolColors::ivoryAccent(), rgb(0.62, 0.53, 0.36), rgb(0.9, 0.85, 0.74)},
        {"ivoryEdge", ToolColors::ivoryEdge(), rgb(0.85, 0.8, 0.7), rgb(0.55, 0.5, 0.42)},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(near(c.colour.resolve(false), c.light)) << c.name << " light";
        EXPECT_TRUE(near(c.colour.resolve(true), c.dark)) << c.name << " dark";
    }
    EXPECT_TRUE(near(ToolColors::of(ToolMode::crux).resolve(false), rgb(0.62, 0.53, 0.36)));
}

TEST(ModeButtonTest, LooksOfBothModesAndStates) {
    struct Case {
        ToolMode mode;
        bool enabled, pressed, dark;
        QColor fill, text;
        bool border;
        double opacity;
    };
    const Case cases[] = {
        {ToolMode::proofread, true, false, false, rgb(0.06, 0.42, 0.40), Qt::white, false, 1.0},
        {ToolMode::proofread, true, true, true, rgb(0.36, 0.76, 0.71), Qt::white, false, 0.8},
        {ToolMode::crux, true, false, true, rgb(0.93, 0.9, 0.83), rgb(0.063, 0.3, 0.28), true, 1.0},
        // Disabled: faded, and a press shows no pressed state.
        {ToolMode::crux, false, true, false, rgb(0.973, 0.957, 0.918), rgb(0.063, 0.3, 0.28), true, 0.45},
    };
    for (const Case& c : cases) {
        const ModeButton::Look look = ModeButton::look(c.mode, c.enabled, c.pressed, c.dark);
        EXPECT_TRUE(near(look.fill, c.fill)) << int(c.mode);
        EXPECT_TRUE(near(look.text, c.text)) << int(c.mode);
        EXPECT_EQ(look.border.alpha() > 0, c.border);
        EXPECT_DOUBLE_EQ(look.opacity, c.opacity);
    }
    ModeButton button(ToolMode::proofread, "Proofread it", "checkmark.seal");
    EXPECT_GT(button.sizeHint().width(), 24);
}

TEST(CruxBodyTest, ToDoHeadingOnlyWithActions) {
    CruxBody none({"Short.", {"a"}, {}}, Qt::black);
    EXPECT_FALSE(none.hasToDo());
    EXPECT_EQ(none.tldr()->text(), QStringLiteral("Short."));
    CruxBody some({"Short.", {}, {"Reply"}}, Qt::black);
    EXPECT_TRUE(some.hasToDo());
}

class ArchiveRowTest : public HomeTest {
protected:
    static Capture capture(const QString& raw, const QString& text, const QString& app = QStringLiteral("Parlune")) {
        return sampleCapture(raw, text, app);
    }
};

TEST_F(ArchiveRowTest, TheHeaderCopyShowsOnlyOverAClosedRow) {
    ArchiveRow closed(capture("teh cat", "the cat"), ToolMode::proofread, false, 1);
    closed.show();
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(closed.findChildren<QWidget*>().first(), &enter);
    EXPECT_TRUE(closed.hovered());
    EXPECT_TRUE(closed.hoverCopy()->isVisibleTo(&closed));
    closed.hoverCopy()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("the cat"));

    ArchiveRow open(capture("teh cat", "the cat"), ToolMode::proofread, true, 1);
    open.show();
    QApplication::sendEvent(open.findChildren<QWidget*>().first(), &enter);
    EXPECT_FALSE(open.hoverCopy()->isVisibleTo(&open));
}

TEST_F(ArchiveRowTest, RowTextsAndActions) {
    ArchiveRow row(capture("✎ crux this\n\nthe memo", "TL;DR: The memo.\n\n• One\n", "Notes"), ToolMode::crux, true, 0);
    EXPECT_EQ(row.headline(), QStringLiteral("The memo."));
    EXPECT_TRUE(row.facts().endsWith(" · From Notes · by voice")) << row.facts().toStdString();
    QSignalSpy toggled(&row, &ArchiveRow::toggled), reuse(&row, &ArchiveRow::reuse), remove(&row, &ArchiveRow::remove);
    for (QAbstractButton* b : row.findChildren<QAbstractButton*>()) {
        if (b->text() == "Load the original") b->click();
        if (b->toolTip() == "Delete") b->click();
    }
    EXPECT_EQ(reuse.size(), 1);
    EXPECT_EQ(remove.size(), 1);
    // The original is shown as it was kept, the spoken request included.
    bool rawShown = false;
    for (QLabel* l : row.findChildren<QLabel*>()) rawShown |= l->text() == "✎ crux this\n\nthe memo";
    EXPECT_TRUE(rawShown);
}

TEST_F(ArchiveRowTest, AVeryLongResultShowsOnlyTheStartOfItsHeadline) {
    ArchiveRow row(capture(QString(12000, u'a'), QString(12000, u'b')), ToolMode::proofread, false, 0);
    EXPECT_EQ(row.headline().size(), ArchiveRow::headlineLimit + 1);
}

}  // namespace
