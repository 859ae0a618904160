#pragma once
// Small symbols drawn as paths, where no theme icon takes a colour cleanly: a raised hand and a
// microphone. Each fills the unit box given.
#include <QPainterPath>
#include <QRectF>

namespace Glyphs {
// Width over height of the raised hand.
constexpr double handAspect = 0.82;
// A raised right hand, palm forward, thumb on the left, filling `box`.
QPainterPath hand(const QRectF& box);
// Width over height of the microphone.
constexpr double micAspect = 0.7;
// A filled microphone on its stand, filling `box`.
QPainterPath mic(const QRectF& box);
}  // namespace Glyphs
