#include "input/MicQuality.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <algorithm>
#include <cmath>

#include "core/Log.h"

namespace {
constexpr size_t recentSize = 140;
constexpr size_t voicedSize = 70;

bool onEventLoop(const QObject* o) { return QThread::currentThread() == o->thread(); }
}  // namespace

MicQuality::MicQuality(QObject* parent) : QObject(parent) {
    recent_.reserve(recentSize + 1);
    voiced_.reserve(voicedSize + 1);
}

MicQuality::~MicQuality() { tick_.cancel(); }

double MicQuality::decibels(float rms) { return 20.0 * std::log10(std::max(double(rms), 0.000001)); }

void MicQuality::push(float rms) { mailbox_.post(float(decibels(rms))); }

void MicQuality::drain() {
    mailbox_.drain([this](float dB) { receive(double(dB)); });
}

double MicQuality::pct(const std::vector<double>& values, double p) {
    if (values.empty()) return -60;
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    const size_t i = std::min(n - 1, size_t(std::floor(p * double(n - 1))));
    return sorted[i];
}

double MicQuality::floorOf() const {
    const double b = pct(recent_, 0.15);
    return recent_.size() < 10 ? std::min(b, -55.0) : b;
}

void MicQuality::receive(double dB) {
    if (!active_) return;
    recent_.push_back(dB);
    if (recent_.size() > recentSize) recent_.erase(recent_.begin());
    const double f = floorOf();
    if (!(dB > f + 6)) return;
    voiced_.push_back(dB);
    if (voiced_.size() > voicedSize) voiced_.erase(voiced_.begin());
    heardVoice_ = true;
    const double v = pct(voiced_, 0.85);
    const double g = (v - f - 6) / 18;
    // A quiet voice never scores above 0.3.
    const double s = (v < -52 && g > 0.3) ? 0.3 : std::clamp(g, 0.05, 1.0);
    quality_ = 0.85 * quality_ + 0.15 * s;
    sum_ += s;
    count_ += 1;
    emit changed();
}

void MicQuality::setListening(bool listening) {
    if (onEventLoop(this)) {
        apply(listening);
        return;
    }
    QPointer<MicQuality> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, listening] {
            if (self) self->apply(listening);
        },
        Qt::QueuedConnection);
}

void MicQuality::apply(bool listening) {
    // Reports that reached us before this start or stop take effect first.
    drain();
    if (listening && !active_) {
        recent_.clear();
        voiced_.clear();
        quality_ = 0;
        heardVoice_ = false;
        sum_ = 0;
        count_ = 0;
        final_.reset();
        QPointer<MicQuality> self(this);
        tick_.cancel();
        tick_ = Clock::shared().every(1.0 / 30, [self] {
            if (self) self->drain();
        });
    } else if (!listening && active_) {
        tick_.cancel();
        if (count_ > 5) {
            final_ = int(std::lround(sum_ / count_ * 100));
            slog(QString::asprintf("mic quality %d%% (voice %.0f dB, background %.0f dB)", *final_, pct(voiced_, 0.85),
                                   floorOf()));
        }
    }
    active_ = listening;
    emit changed();
}

void MicQuality::clearFinal() {
    if (!final_) return;
    final_.reset();
    emit changed();
}

double MicQuality::shown() const {
    if (active_) return quality_;
    return final_ ? *final_ / 100.0 : 0.0;
}

MicQuality::Band MicQuality::band(double x) {
    if (x >= 0.7) return Band::Clear;
    if (x >= 0.4) return Band::OK;
    return Band::Faint;
}

QString MicQuality::word(Band band) {
    switch (band) {
        case Band::Clear:
            return QStringLiteral("Clear");
        case Band::OK:
            return QStringLiteral("OK");
        case Band::Faint:
            break;
    }
    return QStringLiteral("Faint");
}
