#pragma once
// A pad to sign on with the pointer: each press, drag and release is one stroke, drawn smoothed as it
// grows.
#include <QList>
#include <QPointF>
#include <QWidget>

class InkPad : public QWidget {
    Q_OBJECT
public:
    explicit InkPad(QWidget* parent = nullptr);
    const QList<QList<QPointF>>& strokes() const { return strokes_; }
    bool isEmpty() const { return strokes_.isEmpty(); }
    void clear();

signals:
    void changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QList<QList<QPointF>> strokes_;
    bool drawing_ = false;
};
