#include "support/PaintedText.h"

#include <QPaintEngine>
#include <QTransform>

namespace {

class Recorder : public QPaintEngine {
public:
    explicit Recorder(PaintedText& into) : QPaintEngine(AllFeatures), into_(into) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override {
        if (state.state() & DirtyTransform) transform_ = state.transform();
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF& at, const QTextItem& item) override {
        const QRectF box(at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        into_.runs.append({item.text(), item.font(), transform_.mapRect(box)});
    }
    Type type() const override { return User; }

private:
    PaintedText& into_;
    QTransform transform_;
};

}  // namespace

PaintedText::PaintedText(QSize size) : size_(size), engine_(std::make_unique<Recorder>(*this)) {}

PaintedText::~PaintedText() = default;

QPaintEngine* PaintedText::paintEngine() const { return engine_.get(); }

int PaintedText::metric(PaintDeviceMetric metric) const {
    switch (metric) {
        case PdmWidth:
            return size_.width();
        case PdmHeight:
            return size_.height();
        case PdmWidthMM:
            return size_.width() * 254 / 960;
        case PdmHeightMM:
            return size_.height() * 254 / 960;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 0;
    }
}
