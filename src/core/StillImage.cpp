#include "core/StillImage.h"

#include <cstring>

namespace StillImage {

CaptureStill of(const QImage& picture, const QRect& frame) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    CaptureStill still;
    still.frame = frame;
    still.width = rgb.width();
    still.height = rgb.height();
    const qsizetype line = qsizetype(rgb.width()) * 4;
    still.pixels.resize(line * rgb.height());
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(still.pixels.data() + line * y, rgb.constScanLine(y), size_t(line));
    return still;
}

QImage picture(const CaptureStill& still) {
    if (still.width <= 0 || still.height <= 0 ||
        still.pixels.size() != qsizetype(still.width) * still.height * 4)
        return {};
    QImage out(still.width, still.height, QImage::Format_RGB32);
    const qsizetype line = qsizetype(still.width) * 4;
    for (int y = 0; y < still.height; ++y)
        std::memcpy(out.scanLine(y), still.pixels.constData() + line * y, size_t(line));
    return out;
}

}  // namespace StillImage
