#include "look/SectionHead.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "look/TextLook.h"
#include "look/Theme.h"

namespace {
class Dot : public QWidget {
public:
    explicit Dot(QWidget* parent) : QWidget(parent) { setFixedSize(9, 9); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::accent().resolve());
        p.drawEllipse(QRectF(0, 0, 9, 9));
    }
};
}  // namespace

SectionHead::SectionHead(const QString& title, std::optional<int> count, QWidget* trailing, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new Dot(this), 0, Qt::AlignVCenter);
    title_ = new QLabel(title.toUpper(), this);
    title_->setFont(TextLook::caps(11, QFont::DemiBold));
    row->addWidget(title_, 0, Qt::AlignVCenter);
    count_ = new QLabel(this);
    count_->setFont(TextLook::font(11));
    row->addWidget(count_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    if (trailing) row->addWidget(trailing, 0, Qt::AlignVCenter);
    setCount(count);
    recolour();
}

void SectionHead::setCount(std::optional<int> count) {
    count_->setText(count ? QString::number(*count) : QString());
    count_->setVisible(count.has_value());
}

void SectionHead::recolour() {
    TextLook::setColor(title_, TextLook::secondary(this));
    TextLook::setColor(count_, TextLook::tertiary(this));
}

void SectionHead::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) recolour();
    QWidget::changeEvent(event);
}
