/*
 * Paints a fixed-size row of dots, where a count of zero or less fills none and one of three or
 * more fills them all.
 */
#include "vocabulary/ui/ProgressDots.h"

#include <QPainter>

namespace {
constexpr int kDots = 3;
constexpr int kSize = 8;
}  // namespace

ProgressDots::ProgressDots(int filled, QColor on, QColor off, int gap, QWidget* parent)
    : QWidget(parent), filled_(filled), on_(on), off_(off), gap_(gap) {
    // Gaps lie only between dots: a gap of 4 gives 3 * 8 + 2 * 4 = 32 wide.
    setFixedSize(kDots * kSize + (kDots - 1) * gap, kSize);
}

void ProgressDots::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < kDots; ++i) {
        p.setBrush(i < filled_ ? on_ : off_);
        p.drawEllipse(QRectF(i * (kSize + gap_), 0, kSize, kSize));
    }
}
