#pragma once
// A saved signature as a picture with a transparent background, ready to stamp: drawn strokes smoothed
// and inked, a typed name in its script face, or the kept photograph with its paper made clear.
#include <QImage>

#include "signing/Signature.h"

class SignStore;

namespace SignatureArt {
// The ink of drawn and typed signatures: a dark blue, like a pen's.
QColor ink();
// The signature about `height` pixels tall (a picture keeps its own size when smaller); a null image
// when there is nothing to draw.
QImage render(const Signature& signature, const SignStore& store, int height = 240);
// Words (a name, a date) in ink in a plain face, about `height` pixels tall; null when blank.
QImage words(const QString& text, int height = 240);
// A photographed signature with near-white paper made transparent.
QImage clearPaper(const QImage& photo);
}  // namespace SignatureArt
