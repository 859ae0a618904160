#include "pill/PillTour.h"

#include <QHash>
#include <memory>

#include "core/Log.h"
#include "pill/Arsenal.h"
#include "pill/ArsenalLayout.h"
#include "pill/FloatingPanel.h"

namespace {
std::unique_ptr<PillTour>& slot() {
    static std::unique_ptr<PillTour> one;
    return one;
}
}  // namespace

PillTour& PillTour::shared() {
    auto& one = slot();
    if (!one) one.reset(new PillTour);
    return *one;
}

void PillTour::resetForTests() { slot().reset(); }

void PillTour::start() {
    stop(false);
    if (open) open();
    Arsenal* tray = arsenal;
    if (!tray) return;
    tray->setTouring(true);
    tray->setHovered(std::nullopt);
    tray->setCaption(QStringLiteral("Welcome to the pill · everything Parlune does, under one roof"));
    ids_.clear();
    const auto groups = ArsenalLayout::grouped(tray->tools());
    for (auto g = groups.rbegin(); g != groups.rend(); ++g)
        for (const ArsenalTool& t : g->tools)
            if (t.enabled) ids_ << t.id;
    index_ = -1;
    running_ = true;
    slog(QStringLiteral("pill tour: started (%1 tools)").arg(ids_.size()));
    emit changed();
    after(welcome);
}

void PillTour::after(double seconds) {
    work_.cancel();
    QPointer<PillTour> self(this);
    work_ = Clock::shared().after(seconds, [self] {
        if (self) self->next();
    });
}

void PillTour::next() {
    if (!running_) return;
    Arsenal* tray = arsenal;
    if (!tray) return;
    if (!tray->panel() || !tray->panel()->visible() || tray->hiding()) {
        stop(false);
        return;
    }
    ++index_;
    // At or past the end: a Next during the closing words moves on without reading past the list.
    if (index_ >= ids_.size()) {
        tray->setHovered(std::nullopt);
        tray->setCaption(QStringLiteral("That's the lot · click the pill in the corner or tap ") + tray->keyName() +
                         QStringLiteral(" any time"));
        work_.cancel();
        QPointer<PillTour> self(this);
        work_ = Clock::shared().after(closing, [self] {
            if (self) self->stop(true);
        });
        emit changed();
        return;
    }
    const QString& id = ids_[index_];
    tray->setHovered(id);
    tray->setCaption(line(id, tray->keyName()));
    emit changed();
    after(each);
}

void PillTour::stop(bool close) {
    work_.cancel();
    const bool wasRunning = running_;
    running_ = false;
    index_ = -1;
    if (Arsenal* tray = arsenal) {
        tray->setTouring(false);
        tray->setCaption(std::nullopt);
        if (close && wasRunning) tray->hide();
    }
    emit changed();
}

std::optional<QString> PillTour::currentName() const {
    Arsenal* tray = arsenal;
    if (!tray || index_ < 0 || index_ >= ids_.size()) return std::nullopt;
    for (const ArsenalTool& t : tray->tools())
        if (t.id == ids_[index_]) return t.name;
    return std::nullopt;
}

QString PillTour::line(const QString& id, const QString& key) const {
    static const QHash<QString, QString> lines = {
        {"translate", "Translate · talk in your language and it types in another."},
        {"meetings", "Meeting · notes from both sides of a call, then ask your meetings anything."},
        {"proofread", "Proofread · highlight text anywhere and it's fixed in place."},
        {"crux", "Crux · highlight a long read and get the key points."},
        {"massage", "Massage · reword a highlight in the tone you want. Back undoes it."},
        {"shot", "Screenshot · drag over the screen. Saved, searchable, and you can save it as a JPEG."},
        {"grab", "Grab text · copy the words out of any picture, video or locked PDF."},
        {"screenrec", "Record screen · a how-to video that writes its own step-by-step guide."},
        {"print", "Print · print whatever's open in the app you're using."},
        {"save", "Save · save whatever's open in the app you're using."},
        {"sign", "Sign · sign any PDF in your own hand, with your trackpad or mouse, and save a signed copy."},
        {"words", "Your words · the names it has learned from you, and new words to grow your language."},
    };
    if (id == QLatin1String("talk"))
        return QStringLiteral("Record · hold ") + key +
               QStringLiteral(", talk, let go. It's typed and tidied in whatever app you're in.");
    if (auto it = lines.constFind(id); it != lines.constEnd()) return *it;
    if (Arsenal* tray = arsenal)
        for (const ArsenalTool& t : tray->tools())
            if (t.id == id) return t.detail;
    return {};
}
