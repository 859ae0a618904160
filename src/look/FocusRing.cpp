#include "look/FocusRing.h"

#include <QEvent>
#include <QPainter>
#include <QPalette>
#include <QWidget>

namespace {

// The ring over a control that does not draw one, following its size and focus.
class RingLayer final : public QWidget {
public:
    RingLayer(QWidget& control, double radius) : QWidget(&control), control_(control), radius_(radius) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(control.rect());
        setVisible(control.hasFocus());
        control.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &control_) {
            if (event->type() == QEvent::Resize) setGeometry(control_.rect());
            if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
                setVisible(control_.hasFocus());
                raise();
            }
        }
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        FocusRing::draw(p, control_, QRectF(rect()), radius_);
    }

private:
    QWidget& control_;
    double radius_;
};

}  // namespace

namespace FocusRing {

void draw(QPainter& painter, const QWidget& widget, const QRectF& shape, double radius) {
    if (!widget.hasFocus()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(widget.palette().color(QPalette::Highlight), 2));
    painter.drawRoundedRect(shape.adjusted(1, 1, -1, -1), qMax(0.0, radius - 1), qMax(0.0, radius - 1));
    painter.restore();
}

void attach(QWidget& control, double radius) { new RingLayer(control, radius); }

}  // namespace FocusRing
