#include "look/Card.h"

#include <QChildEvent>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "look/Theme.h"

namespace {
// The border sits in a child of its own, kept above the content, so that it is drawn over it.
class CardBorder final : public QWidget {
public:
    explicit CardBorder(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        Card::stroke(p, QRectF(rect()));
    }
};
}  // namespace

namespace Card {

void fill(QPainter& painter, const QRectF& rect, double radius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::card().resolve());
    painter.drawRoundedRect(rect, radius, radius);
    painter.restore();
}

void stroke(QPainter& painter, const QRectF& rect, double radius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Theme::line().resolve(), 1.0);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A 1-wide line centred on the edge: half of it lies inside the widget.
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.restore();
}

CardBox* wrap(QWidget* content, QWidget* parent) { return new CardBox(content, parent); }

}  // namespace Card

CardBox::CardBox(QWidget* content, QWidget* parent) : QWidget(parent), content_(content) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (content_) layout->addWidget(content_);
    border_ = new CardBorder(this);
    border_->raise();
}

void CardBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    Card::fill(p, QRectF(rect()));
}

void CardBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    border_->setGeometry(rect());
    border_->raise();
}

void CardBox::changeEvent(QEvent* event) {
    // The colours are resolved at draw time: a new appearance only needs a redraw.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
        update();
        border_->update();
    }
    QWidget::changeEvent(event);
}

void CardBox::childEvent(QChildEvent* event) {
    QWidget::childEvent(event);
    if (event->added() && border_ && event->child() != border_) border_->raise();
}
