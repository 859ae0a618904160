#pragma once
// The vocabulary page's two weekly charts, 120 high: new words a week as bars, and variety as a smooth
// line with its points over the weeks that had words.
#include <QList>

#include "vocabulary/VocabAnalysis.h"

class QChartView;

namespace VocabCharts {
QChartView* newWords(const QList<VocabAnalysis::Week>& weeks);
QChartView* variety(const QList<VocabAnalysis::Week>& weeks);
// The week labels on the x axis: the day and short month every second week, blanks between.
QStringList weekLabels(const QList<VocabAnalysis::Week>& weeks);
}  // namespace VocabCharts
