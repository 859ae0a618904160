#include "input/WaveModel.h"

#include <algorithm>
#include <cmath>

WaveModel::WaveModel(QColor color, QObject* parent) : QObject(parent), color_(color) { levels_.fill(rest); }

double WaveModel::height(float peak) {
    double v = 5.0 * double(peak);
    v = (std::isnan(v) || v < 0) ? 0.0 : std::min(v, 1.0);
    return std::max(v, rest);
}

void WaveModel::push(float peak) {
    std::rotate(levels_.begin(), levels_.begin() + 1, levels_.end());
    levels_.back() = height(peak);
    emit changed();
}

void WaveModel::setColor(const QColor& color) {
    if (color_ == color) return;
    color_ = color;
    emit changed();
}

void WaveModel::setListening(bool listening) {
    if (listening_ == listening) return;
    listening_ = listening;
    emit changed();
}
