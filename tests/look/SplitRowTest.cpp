#include <gtest/gtest.h>

#include <QWidget>

#include "look/SplitRow.h"
#include "support/TestHome.h"

namespace {
using SplitRowTest = HomeTest;

QWidget* sized(QWidget* host, int w, int h) {
    auto* child = new QWidget(host);
    child->setFixedSize(w, h);
    return child;
}

// Two leading children of 100 × 30 and a trailing one of 80 × 20, 10 apart.
struct Row {
    QWidget host;
    SplitRow* row = new SplitRow(10, &host);
    QWidget* first = sized(&host, 100, 30);
    QWidget* second = sized(&host, 100, 30);
    QWidget* end = sized(&host, 80, 20);
    Row() {
        row->addLeading(first);
        row->addLeading(second);
        row->addTrailing(end);
    }
    void layOut(int width) {
        host.resize(width, row->heightForWidth(width));
        row->setGeometry(host.rect());
    }
};

TEST_F(SplitRowTest, TheTrailingGroupKeepsToTheRightAndMovesUnderWhenThereIsNoRoom) {
    struct Case {
        const char* name;
        int width;
        QRect first, second, end;
        int height;
    };
    const Case cases[] = {
        {"all on one line, the end at the right and centred",
         400,
         {0, 0, 100, 30},
         {110, 0, 100, 30},
         {320, 5, 80, 20},
         30},
        {"exactly room for all", 300, {0, 0, 100, 30}, {110, 0, 100, 30}, {220, 5, 80, 20}, 30},
        {"one short: the end goes under, at the right", 299, {0, 0, 100, 30}, {110, 0, 100, 30}, {219, 40, 80, 20}, 60},
        {"the leading ones wrap too", 150, {0, 0, 100, 30}, {0, 40, 100, 30}, {70, 80, 80, 20}, 100},
    };
    for (const Case& c : cases) {
        Row r;
        r.layOut(c.width);
        EXPECT_EQ(r.first->geometry(), c.first) << c.name;
        EXPECT_EQ(r.second->geometry(), c.second) << c.name;
        EXPECT_EQ(r.end->geometry(), c.end) << c.name;
        EXPECT_EQ(r.row->heightForWidth(c.width), c.height) << c.name;  // the height asked is the height filled
    }
}

TEST_F(SplitRowTest, ATrailingGroupWiderThanTheRowWrapsWithEachLineAtTheRight) {
    QWidget host;
    auto* row = new SplitRow(10, &host);
    QWidget* lead = sized(&host, 120, 20);
    row->addLeading(lead);
    QList<QWidget*> ends;
    for (int i = 0; i < 3; ++i) {
        ends << sized(&host, 60, 20);
        row->addTrailing(ends.last());
    }
    host.resize(140, row->heightForWidth(140));
    row->setGeometry(host.rect());
    EXPECT_EQ(lead->geometry(), QRect(0, 0, 120, 20));
    EXPECT_EQ(ends[0]->geometry(), QRect(10, 30, 60, 20));
    EXPECT_EQ(ends[1]->geometry(), QRect(80, 30, 60, 20));
    EXPECT_EQ(ends[2]->geometry(), QRect(80, 60, 60, 20));
    EXPECT_EQ(row->heightForWidth(140), 80);
    // With no leading child the group starts on the first line.
    delete row->takeAt(0);
    lead->hide();
    host.resize(140, row->heightForWidth(140));
    row->setGeometry(host.rect());
    EXPECT_EQ(ends[0]->geometry(), QRect(10, 0, 60, 20));
    EXPECT_EQ(ends[2]->geometry(), QRect(80, 30, 60, 20));
}

TEST_F(SplitRowTest, ItsIdealIsOneLineAndItsLeastTheWidestPart) {
    Row r;
    EXPECT_EQ(r.row->sizeHint(), QSize(300, 30));
    EXPECT_EQ(r.row->minimumSize(), QSize(100, 30));  // any child alone on a line
    r.second->hide();
    r.row->invalidate();
    r.layOut(200);
    EXPECT_EQ(r.end->geometry(), QRect(120, 5, 80, 20));  // a hidden child takes no room
    EXPECT_EQ(r.row->sizeHint(), QSize(190, 30));
}

TEST_F(SplitRowTest, TakingTheChildrenOutEmptiesIt) {
    Row r;
    while (QLayoutItem* item = r.row->takeAt(0)) delete item;
    EXPECT_EQ(r.row->count(), 0);
    EXPECT_EQ(r.row->heightForWidth(300), 0);
}

}  // namespace
