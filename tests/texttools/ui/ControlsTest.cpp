// The tools' colours and mode buttons in both appearances, the crux body, and the archive rows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <QWheelEvent>

#include "support/TestHome.h"
#include "texttools/ArchiveText.h"
#include "texttools/Samples.h"
#include "texttools/ui/ArchiveRow.h"
#include "texttools/ui/ArchiveView.h"
#include "texttools/ui/CruxBody.h"
#include "texttools/ui/ModeButton.h"
#include "texttools/ui/ToolColors.h"

namespace {

// Checks the text tools' small widgets by what they report: resolved colours, geometry, signals
// and the clipboard. The colour and button cases are tables run through functions that take the
// appearance as an argument. The archive list tests share a fixture that fills a list, gives it
// its full height, shows it and then sends events straight to it. Hover is state the view keeps
// between events, so the order of moves and clicks matters. An open row is a separate widget
// placed inside the list.
QColor rgb(double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b)); }

// The margin takes up rounding in QColor's stored channels but is smaller than one 8-bit step
// (1/255, about 0.0039), so a channel off by a whole step still fails. Alpha has no margin.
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
        // Normal is 1.0, pressed 0.8 and disabled 0.45. Disabled replaces the pressed value; the
        // two are not multiplied, which would give 0.36.
        EXPECT_DOUBLE_EQ(look.opacity, c.opacity);
    }
    ModeButton button(ToolMode::proofread, "Proofread it", "checkmark.seal");
    EXPECT_GT(button.sizeHint().width(), 24);
}

TEST(CruxBodyTest, ToDoHeadingOnlyWithActions) {
    // The heading depends on the third list alone: a point without an action gives none, and an
    // action without points gives one.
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

// The painted list of closed rows, laid out as the page shows it.
class ArchiveViewTest : public ArchiveRowTest {
protected:
    // The entries go in before the height is asked for, because the height is worked out from the
    // rows at that width. processEvents then lets the shown view settle before a test reads its
    // rectangles.
    void list(const QList<Capture>& entries, ToolMode mode, const std::optional<QUuid>& open = std::nullopt) {
        view.setEntries(entries, mode, open);
        view.resize(700, view.heightForWidth(700));
        view.show();
        QApplication::processEvents();
    }
    void move(const QPoint& at) {
        QMouseEvent moved(QEvent::MouseMove, at, view.viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &moved);
    }
    // Moves first because mouseClick sends only the press and release, and the header copy answers
    // only on a row the view already knows as hovered.
    void click(const QPoint& at) {
        move(at);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
    }
    // Declared before the view that is built with it: members are destroyed in reverse order, so
    // the counts outlive the view.
    FixCounts counts;
    ArchiveView view{counts};
};

TEST_F(ArchiveViewTest, TheHeaderCopyShowsOnlyOverAClosedRowAndCopiesTheResult) {
    QSignalSpy toggled(&view, &ArchiveView::toggled);
    const QList<Capture> two = {capture("teh cat", "the cat"), capture("teh dog", "the dog")};
    list(two, ToolMode::proofread);
    const QRect copy = view.copyRect(1);
    // Away from the row the copy button is not there: a click on its place opens the row.
    move(view.rowRect(0).center());
    EXPECT_EQ(view.hoveredRow(), 0);
    // The bare click, not click(), so row 0 stays the hovered one while the press lands on row 1.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, copy.center());
    ASSERT_EQ(toggled.size(), 1);
    EXPECT_EQ(toggled[0][0].toUuid(), view.capture(1).id);
    QApplication::clipboard()->clear();
    click(copy.center());
    EXPECT_EQ(view.hoveredRow(), 1);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("the dog"));
    EXPECT_EQ(toggled.size(), 1);

    // The open row is a widget of its own, with no header copy; its header's click closes it.
    list(two, ToolMode::proofread, two[1].id);
    ASSERT_NE(view.openRow(), nullptr);
    EXPECT_EQ(view.openIndex(), 1);
    move(view.rowRect(1).center());
    // No row counts as hovered, even with the pointer inside the open row's rectangle.
    EXPECT_EQ(view.hoveredRow(), -1);
    EXPECT_EQ(view.openRow()->geometry().top(), view.rowRect(1).top() + 1);  // below the rule
    QSignalSpy closed(view.openRow(), &ArchiveRow::toggled);
    // mouseClick delivers to the widget it is given, so the child under that point of the header
    // is looked up first.
    QTest::mouseClick(view.openRow()->childAt(20, 20), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(closed.size(), 1);
}

TEST_F(ArchiveViewTest, OnlyTheRowsShownWorkOutTheirFixCounts) {
    QList<Capture> many;
    for (int i = 0; i < 200; ++i) many << capture(QString("teh cat %1").arg(i), QString("the cat %1").arg(i));
    // The page scrolls the list: only the rows inside the page's window are drawn.
    QScrollArea page;
    // The scroll area takes ownership in setWidget, so this is not deleted here.
    auto* inside = new ArchiveView(counts);
    inside->setEntries(many, ToolMode::proofread, std::nullopt);
    page.setWidget(inside);
    page.setWidgetResizable(true);
    page.resize(700, 300);
    EXPECT_EQ(counts.cached(), 0);
    page.show();
    QApplication::processEvents();
    // Renders the page at once, so the rows in its window are painted before the counts are read.
    page.grab();
    EXPECT_GT(counts.cached(), 0);
    // Rows average over 50 pixels, as the height check below shows, so about six fit into 300.
    // Working out every row would give 200.
    EXPECT_LT(counts.cached(), 20);
    EXPECT_GT(inside->height(), 200 * 50);
    EXPECT_EQ(inside->facts(0), QStringLiteral("%1 · Pasted here · 1 fix").arg(ArchiveText::when(many[0].at)));
}

TEST_F(ArchiveViewTest, RowsAreAsTallAsTheirHeadlinesAndTheListAsItsRows) {
    const Capture shortOne = capture("a", "A short result.");
    const Capture longOne = capture("b", QString("A long result that goes on. ").repeated(6));
    list({shortOne, longOne}, ToolMode::proofread);
    // The second row's rectangle includes the one-pixel rule above it. It is taken off here to
    // compare the rows themselves and added back once in the totals.
    const int one = view.rowRect(0).height(), two = view.rowRect(1).height() - 1;
    EXPECT_GT(two, one);
    EXPECT_EQ(view.heightForWidth(700), one + two + 1);
    // Wider, the long headline fits on one line.
    EXPECT_EQ(view.heightForWidth(3000), 2 * one + 1);
}

TEST_F(ArchiveViewTest, TheWheelIsLeftToThePageAroundTheList) {
    list({capture("a", "one"), capture("b", "two")}, ToolMode::proofread);
    const QPoint at = view.rowRect(0).center();
    // One notch down is -120. When the view leaves the event unaccepted, Qt offers it to the
    // parent widget, which lets the surrounding page scroll.
    QWheelEvent wheel(at, view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &wheel);
    EXPECT_FALSE(wheel.isAccepted());
}

TEST_F(ArchiveViewTest, KeysMoveBetweenRowsAndOpenThem) {
    QSignalSpy toggled(&view, &ArchiveView::toggled);
    list({capture("a", "one"), capture("b", "two")}, ToolMode::crux);
    view.setFocus();
    view.setCurrentIndex(view.model()->index(0, 0));
    QTest::keyClick(&view, Qt::Key_Down);
    QTest::keyClick(&view, Qt::Key_Return);
    ASSERT_EQ(toggled.size(), 1);
    EXPECT_EQ(toggled[0][0].toUuid(), view.capture(1).id);
}

TEST_F(ArchiveRowTest, RowTextsAndActions) {
    ArchiveRow row(capture("✎ crux this\n\nthe memo", "TL;DR: The memo.\n\n• One\n", "Notes"), ToolMode::crux, 0);
    // The headline is the TL;DR line without its label. The ✎ line that opens the original is what
    // makes the facts end in "by voice".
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
    // 12000 characters come back as the limit plus one, so the length follows from the constant
    // and not from the capture.
    EXPECT_EQ(ArchiveHeader::headline(capture(QString(12000, u'a'), QString(12000, u'b')), ToolMode::proofread).size(),
              ArchiveRow::headlineLimit + 1);
}

}  // namespace
