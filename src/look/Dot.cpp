#include "look/Dot.h"

#include <QPainter>
#include <QWidget>

namespace {

class Dot final : public QWidget {
public:
    Dot(const QColor& colour, int diameter, QWidget* parent) : QWidget(parent), colour_(colour) {
        setFixedSize(diameter, diameter);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colour_);
        p.drawEllipse(QRectF(rect()));
    }

private:
    QColor colour_;
};

}  // namespace

QWidget* colourDot(const QColor& colour, int diameter, QWidget* parent) { return new Dot(colour, diameter, parent); }
