/*
 * Turns a list of weeks into two charts that share one kind of x axis, on which a week's place is
 * its index in the list. Bars and points therefore stand above the same labels as long as
 * weekLabels() gives one distinct label per week. The views are returned without a parent, so the
 * caller has to place them in a layout or own them.
 */
#include "vocabulary/ui/VocabCharts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLocale>
#include <QScatterSeries>
#include <QSplineSeries>
#include <QValueAxis>

#include "text/LocalDates.h"
#include "look/TextLook.h"
#include "look/Theme.h"

namespace VocabCharts {

namespace {

constexpr int chartHeight = 120;

// The look both charts share. The view takes ownership of the chart, so deleting the view is
// enough.
QChartView* view(QChart* chart) {
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    auto* v = new QChartView(chart);
    v->setRenderHint(QPainter::Antialiasing);
    v->setFixedHeight(chartHeight);
    v->setStyleSheet(QStringLiteral("background: transparent"));
    return v;
}

// Small labels, shown whole: the blank categories between them leave the room.
void small(QAbstractAxis* axis) {
    axis->setLabelsFont(TextLook::font(9));
    axis->setTruncateLabels(false);
}

QBarCategoryAxis* weekAxis(const QList<VocabAnalysis::Week>& weeks, QChart* chart) {
    auto* x = new QBarCategoryAxis;
    small(x);
    x->append(weekLabels(weeks));
    chart->addAxis(x, Qt::AlignBottom);
    return x;
}

}  // namespace

// Five weeks starting on 1 June give "1 Jun", one space, "15 Jun", three spaces and "29 Jun" in an
// English locale. A repeated category would be dropped by the axis and move the later weeks out of
// place.
QStringList weekLabels(const QList<VocabAnalysis::Week>& weeks) {
    const QLocale locale;
    QStringList labels;
    for (int i = 0; i < weeks.size(); ++i)
        // Blanks of different lengths keep every category unique.
        labels << (i % 2 == 0 ? LocalDates::fields(weeks[i].start.date(), QStringLiteral("dMMM"), locale)
                              : QString(i, u' '));
    return labels;
}

QChartView* newWords(const QList<VocabAnalysis::Week>& weeks) {
    auto* chart = new QChart;
    auto* set = new QBarSet(QStringLiteral("New"));
    set->setColor(Theme::accent().resolve());
    set->setBorderColor(Theme::accent().resolve());
    for (const VocabAnalysis::Week& w : weeks) *set << double(w.newWords);
    auto* series = new QBarSeries;
    series->append(set);
    chart->addSeries(series);
    // attachAxis() works only once both the series and the axis belong to the chart, hence the
    // order here.
    series->attachAxis(weekAxis(weeks, chart));
    auto* y = new QValueAxis;
    small(y);
    y->setLabelFormat(QStringLiteral("%d"));
    // Bars are compared by their length, so the scale starts at zero.
    y->setMin(0);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    return view(chart);
}

QChartView* variety(const QList<VocabAnalysis::Week>& weeks) {
    auto* chart = new QChart;
    auto* line = new QSplineSeries;
    auto* points = new QScatterSeries;
    const QColor accent = Theme::accent().resolve();
    line->setColor(accent);
    points->setColor(accent);
    points->setBorderColor(accent);
    points->setMarkerSize(7);
    // Start crossed over, so that `low <= high` below holds only once a point has been added.
    double low = 100, high = 0;
    for (int i = 0; i < weeks.size(); ++i) {
        if (weeks[i].variety <= 0) continue;  // a week without words has no point
        // x is the week's index, not the number of points so far: a skipped week keeps its place
        // and the line passes over it.
        line->append(i, weeks[i].variety);
        points->append(i, weeks[i].variety);
        low = std::min(low, weeks[i].variety);
        high = std::max(high, weeks[i].variety);
    }
    chart->addSeries(line);
    chart->addSeries(points);
    QBarCategoryAxis* x = weekAxis(weeks, chart);
    line->attachAxis(x);
    points->attachAxis(x);
    auto* y = new QValueAxis;
    small(y);
    y->setLabelFormat(QStringLiteral("%d"));
    y->setTickCount(3);
    // Leaves 5 on either side within 0 to 100: values from 62 to 98 give a scale from 57 to 100.
    // Without points the axis keeps its default range.
    if (low <= high) y->setRange(std::max(0.0, low - 5), std::min(100.0, high + 5));
    chart->addAxis(y, Qt::AlignLeft);
    line->attachAxis(y);
    points->attachAxis(y);
    return view(chart);
}

}  // namespace VocabCharts
