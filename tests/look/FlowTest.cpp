#include <gtest/gtest.h>

#include <QWidget>

#include "look/Flow.h"
#include "support/TestHome.h"

namespace {
using FlowTest = HomeTest;

TEST_F(FlowTest, WrapsWhereTheNextChildWouldCrossTheEdge) {
    const QList<QSize> three(3, QSize(40, 20));
    int filled = 0;
    const QList<QRect> spots = Flow::place(three, QRect(0, 0, 100, 0), 8, &filled);
    EXPECT_EQ(spots, (QList<QRect>{QRect(0, 0, 40, 20), QRect(48, 0, 40, 20), QRect(0, 28, 40, 20)}));
    EXPECT_EQ(Flow::measure(three, 100, 8), QSize(100, 48));
    EXPECT_EQ(filled, 48);
}

TEST_F(FlowTest, EdgesOfTheRule) {
    struct Case {
        const char* name;
        QList<QSize> sizes;
        std::optional<int> width;
        QSize measured;
    };
    const Case cases[] = {
        {"no children", {}, 100, QSize(100, 0)},
        {"right edge exactly on the width stays", {QSize(46, 10), QSize(46, 10)}, 100, QSize(100, 10)},
        {"one pixel over wraps", {QSize(46, 10), QSize(47, 10)}, 100, QSize(100, 28)},
        {"a wide child sits alone", {QSize(150, 12)}, 100, QSize(100, 12)},
        {"a line is as tall as its tallest", {QSize(10, 10), QSize(10, 30), QSize(200, 5)}, 100, QSize(100, 43)},
        {"no width: 600", {QSize(300, 10), QSize(292, 10), QSize(1, 10)}, std::nullopt, QSize(600, 28)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Flow::measure(c.sizes, c.width, 8), c.measured) << c.name;
        int filled = 0;
        Flow::place(c.sizes, QRect(0, 0, c.width.value_or(600), 0), 8, &filled);
        EXPECT_EQ(filled, c.measured.height()) << c.name;  // the two passes agree
    }
    const QList<QRect> tops = Flow::place({QSize(10, 10), QSize(10, 30), QSize(200, 5)}, QRect(5, 7, 100, 0), 8);
    EXPECT_EQ(tops[0].topLeft(), QPoint(5, 7));
    EXPECT_EQ(tops[1].topLeft(), QPoint(23, 7));  // same top, not centred
    EXPECT_EQ(tops[2].topLeft(), QPoint(5, 45));  // 30 + 8 below
}

TEST_F(FlowTest, LaysOutRealWidgetsAtTheirIdealSize) {
    QWidget host;
    auto* flow = new Flow(8, &host);
    QList<QWidget*> children;
    for (int i = 0; i < 3; ++i) {
        auto* w = new QWidget(&host);
        w->setFixedSize(40, 20);
        flow->addWidget(w);
        children.append(w);
    }
    EXPECT_TRUE(flow->hasHeightForWidth());
    EXPECT_EQ(flow->heightForWidth(100), 48);
    EXPECT_EQ(flow->heightForWidth(200), 20);
    host.resize(100, 48);
    flow->setGeometry(QRect(0, 0, 100, 48));
    EXPECT_EQ(children[2]->geometry(), QRect(0, 28, 40, 20));
    EXPECT_EQ(children[1]->geometry(), QRect(48, 0, 40, 20));
}
}  // namespace
