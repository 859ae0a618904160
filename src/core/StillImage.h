#pragma once
// A display's still picture (platform/ScreenCapture.h) to and from a QImage.
#include <QImage>
#include <QRect>

#include "platform/ScreenCapture.h"

namespace StillImage {
// The still of `picture` (any format) for the display at `frame`.
CaptureStill of(const QImage& picture, const QRect& frame);
// The picture of `still`; null when its pixels do not fill its size.
QImage picture(const CaptureStill& still);
}  // namespace StillImage
