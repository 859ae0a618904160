#pragma once
// The Metrics page: how much the user has said, how fast, the time speaking saved over typing, words a
// day over 14, 30 or 90 days, the applications they talk in most and how captures were written up. It
// only reads the archive, and works every figure out again whenever the archive changes.
#include <QWidget>

#include "window/MetricsFigures.h"

class CaptureStore;
class QChartView;
class QButtonGroup;
class QVBoxLayout;
class StatTile;

class MetricsPane : public QWidget {
    Q_OBJECT
public:
    explicit MetricsPane(QWidget* parent = nullptr);
    MetricsPane(CaptureStore& store, int range = 14, double typingWPM = Metrics::typingWPM, QWidget* parent = nullptr);

    int range() const { return range_; }
    void setRange(int days);
    const MetricsFigures& figures() const { return figures_; }
    QStringList tileValues() const;
    // The words-a-day chart's bars and axis labels.
    int dayBars() const;
    QStringList dayLabels() const;
    // The applications shown, top first.
    QStringList appsShown() const;

private:
    void refresh();
    CaptureStore& store_;
    int range_;
    MetricsFigures figures_;
    QList<StatTile*> tiles_;
    QWidget* firstRow_;
    QWidget* secondRow_;
    QChartView* days_;
    QWidget* appsCard_;
    QVBoxLayout* appsLayout_;
    QWidget* appsContent_ = nullptr;
    QVBoxLayout* modesLayout_;
    QStringList appNames_;
};
