#include "pill/HowToCenter.h"

#include <algorithm>

HowToCenter& HowToCenter::shared() {
    static HowToCenter* center = new HowToCenter;  // lives until quit
    return *center;
}

void HowToCenter::resetForTests() { shared().set({}, 0, 0); }

void HowToCenter::set(const QStringList& showing, int tool, int step) {
    if (showing == showing_ && tool == tool_ && step == step_) return;
    showing_ = showing;
    tool_ = tool;
    step_ = step;
    emit changed();
}

void HowToCenter::show(const QStringList& ids) {
    // A show of the guides already open still starts again at the top.
    showing_ = ids;
    tool_ = 0;
    step_ = 0;
    emit changed();
}

void HowToCenter::close() { set({}, tool_, step_); }

QList<HowTo> HowToCenter::guides() const {
    QList<HowTo> out;
    for (const QString& id : showing_)
        if (auto g = HowTos::get(id)) out.append(std::move(*g));
    return out;
}

int HowToCenter::shownTool() const {
    const qsizetype n = guides().size();
    return n == 0 ? 0 : int(std::clamp<qsizetype>(tool_, 0, n - 1));
}

std::optional<HowTo> HowToCenter::guide() const {
    const QList<HowTo> all = guides();
    if (all.isEmpty()) return std::nullopt;
    return all[std::clamp<qsizetype>(tool_, 0, all.size() - 1)];
}

int HowToCenter::shownStep() const {
    const auto g = guide();
    if (!g || g->steps.isEmpty()) return 0;
    return int(std::clamp<qsizetype>(step_, 0, g->steps.size() - 1));
}

bool HowToCenter::lastStep() const {
    const auto g = guide();
    return g && shownStep() >= g->steps.size() - 1;
}

void HowToCenter::pickTool(int index) { set(showing_, index, 0); }

void HowToCenter::pickStep(int index) { set(showing_, tool_, index); }

void HowToCenter::back() {
    if (shownStep() > 0) set(showing_, tool_, shownStep() - 1);
}

QString HowToCenter::forwardLabel() const {
    if (!lastStep()) return QStringLiteral("Next");
    const QList<HowTo> all = guides();
    if (shownTool() < all.size() - 1) return QStringLiteral("Next: ") + all[shownTool() + 1].name;
    return QStringLiteral("Got it");
}

void HowToCenter::forward() {
    if (!guide()) return;
    if (!lastStep()) return set(showing_, tool_, shownStep() + 1);
    if (shownTool() < guides().size() - 1) return set(showing_, shownTool() + 1, 0);
    close();
}
