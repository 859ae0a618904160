#pragma once
// The texts a painter draws, caught as it draws them: each run's text as painted (shortened or not), its
// font and the box it covers (from the font's own metrics), in the device's coordinates. For views that
// paint their words: a painted text has no widget to measure.
#include <QFont>
#include <QList>
#include <QPaintDevice>
#include <QRectF>
#include <QSize>
#include <QString>
#include <memory>

class QPaintEngine;

struct PaintedRun {
    QString text;
    QFont font;
    QRectF box;
};

class PaintedText : public QPaintDevice {
public:
    explicit PaintedText(QSize size);
    ~PaintedText() override;
    QPaintEngine* paintEngine() const override;
    QList<PaintedRun> runs;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    QSize size_;
    std::unique_ptr<QPaintEngine> engine_;
};
