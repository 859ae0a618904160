// Stroke smoothing: which segments a stroke of n points becomes.
#include <gtest/gtest.h>

#include <QPainterPath>

#include "signing/Ink.h"

namespace {

// The path's elements as text: "M x,y", "L x,y", or "Q cx,cy x,y".
QStringList elements(const QPainterPath& path) {
    QStringList out;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QString at = QStringLiteral("%1,%2").arg(e.x).arg(e.y);
        if (e.isMoveTo()) {
            out << "M " + at;
        } else if (e.isLineTo()) {
            out << "L " + at;
        } else if (e.type == QPainterPath::CurveToElement) {
            // A quadratic curve is kept as a cubic: its two control points are 2/3 of the way to the
            // quadratic's control point from each end; the test gives the end only.
            const QPainterPath::Element end = path.elementAt(i + 2);
            out << QStringLiteral("Q %1,%2").arg(end.x).arg(end.y);
            i += 2;
        }
    }
    return out;
}

TEST(InkTest, StrokesOfEachLength) {
    struct Case {
        QList<QPointF> points;
        QStringList path;
    };
    const QList<Case> cases = {
        {{}, {}},
        {{{3, 4}}, {"M 3,4", "L 3.5,4"}},
        {{{0, 0}, {10, 0}}, {"M 0,0", "L 10,0"}},
        {{{0, 0}, {10, 10}, {20, 0}}, {"M 0,0", "Q 15,5", "L 20,0"}},
        {{{0, 0}, {10, 10}, {20, 0}, {30, 10}}, {"M 0,0", "Q 15,5", "Q 25,5", "L 30,10"}},
    };
    for (const Case& c : cases) EXPECT_EQ(elements(Ink::smooth(c.points)), c.path) << c.points.size() << " points";
}

TEST(InkTest, APointBetweenTheEndsIsTheCurvesControlPoint) {
    const QPainterPath path = Ink::smooth({{0, 0}, {10, 10}, {20, 0}});
    // The cubic form of a quadratic from (0,0) with control (10,10) to (15,5): first control at 2/3.
    ASSERT_GE(path.elementCount(), 3);
    EXPECT_DOUBLE_EQ(path.elementAt(1).x, 20.0 / 3);
    EXPECT_DOUBLE_EQ(path.elementAt(1).y, 20.0 / 3);
}

}  // namespace
