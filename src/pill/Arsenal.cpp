#include "pill/Arsenal.h"

#include <QPointer>
#include <algorithm>

#include "core/Settings.h"
#include "input/OwnWindows.h"
#include "pill/ArsenalLayout.h"
#include "pill/FloatingPanel.h"
#include "pill/Pill.h"
#include "pill/PillTools.h"
#include "pill/ToolKeys.h"
#include "platform/Keys.h"

namespace {
std::function<bool()>& recorderProbe() {
    static std::function<bool()> probe;
    return probe;
}
}  // namespace

Arsenal::Arsenal() = default;

Arsenal::~Arsenal() {
    hideWork_.cancel();
    walkWork_.cancel();
}

void Arsenal::setRecorderActive(std::function<bool()> probe) { recorderProbe() = std::move(probe); }

bool Arsenal::tapOpens() { return Pill::on(QString::fromLatin1(Pill::Key::tapForTools)); }

QList<ArsenalTool> Arsenal::list(bool massageOn, const std::optional<QString>& translate, const QString& key,
                                 bool meeting) {
    const bool recording = recorderProbe() && recorderProbe()();
    QList<ArsenalTool> rows = {
        {"proofread", "Proofread", "checkmark.seal.fill", "", "Fix highlighted text"},
        {"talk", "Record", "mic.fill", QStringLiteral("hold ") + key, "Talk hands-free"},
        {"crux", "Crux", "text.quote", "", "Summary of a highlight"},
        {"shot", "Screenshot", "camera.viewfinder", "", "Drag over the screen"},
        {"grab", "Grab text", "text.viewfinder", "", "Copy words off the screen"},
    };
    if (massageOn) rows.append({"massage", "Massage", "wand.and.stars", "", "Reword a highlight"});
    rows.append(
        {"translate", "Translate", "globe", "",
         translate ? QStringLiteral("Choose the language") : QStringLiteral("Talk in one language, type in another")});
    rows.append(meeting
                    ? ArsenalTool{"meetings", "Stop", "stop.circle.fill", "", "Stop and write the notes"}
                    : ArsenalTool{"meetings", "Meeting", "person.2.wave.2.fill", "", "Record both sides of a call"});
    rows.append(
        recording ? ArsenalTool{"screenrec", "Stop recording", "stop.circle.fill", "", "Stop and make the guide"}
                  : ArsenalTool{"screenrec", "Record screen", "record.circle", "", "A how-to video with a step guide"});
    rows.append({"sign", "Sign", "signature", "", "Sign any PDF"});
    rows.append({"print", "Print", "printer", "", "Print what's open"});
    rows.append({"save", "Save", "square.and.arrow.down", "", "Save what's open"});
    rows.append({"words", "Your words", "character.book.closed", "", "Names it knows, words to grow"});

    QList<ArsenalTool> out;
    for (ArsenalTool& t : rows) {
        if (!PillTools::isOn(t.id)) continue;
        const QString raw = ToolKeys::raw(t.id);
        if (!raw.isEmpty()) t.hint = ToolKeys::written(raw);
        out.append(t);
    }
    // Most used first; ties keep the tool list's order, unknown ids after it.
    auto rank = [](const QString& id) {
        const int i = PillTools::indexOf(id);
        return i < 0 ? int(PillTools::all().size()) : i;
    };
    std::stable_sort(out.begin(), out.end(), [&](const ArsenalTool& a, const ArsenalTool& b) {
        const int ua = PillTools::uses(a.id), ub = PillTools::uses(b.id);
        if (ua != ub) return ua > ub;
        return rank(a.id) < rank(b.id);
    });
    return out;
}

bool Arsenal::showing() const { return panel_ && panel_->visible() && !hiding_; }

void Arsenal::later(double seconds, std::function<void()> fn, Timer* keep) {
    QPointer<Arsenal> self(this);
    Timer t = Clock::shared().after(seconds, [self, fn = std::move(fn)] {
        if (self) fn();
    });
    if (keep) *keep = t;
}

void Arsenal::show(const QList<ArsenalTool>& tools, const QString& context) {
    tools_ = ArsenalLayout::ordered(tools);
    context_ = context;
    hovered_.reset();
    auto enabled = [&](const QString& id) {
        return std::any_of(tools_.begin(), tools_.end(), [&](const ArsenalTool& t) { return t.id == id && t.enabled; });
    };
    if (suggested_ && enabled(*suggested_)) {
        hovered_ = suggested_;
    } else {
        for (auto it = tools_.rbegin(); it != tools_.rend(); ++it)
            if (it->enabled) {
                hovered_ = it->id;
                break;
            }
    }
    if (!panel_ && makePanel) panel_ = makePanel(*this);
    place();
    hiding_ = false;
    if (panel_) {
        panel_->setOpacity(1);
        if (!panel_->visible()) step_ = 0;
    }
    emit changed();
    if (panel_) panel_->orderFront();
    if (onOpenChange) onOpenChange(true);
    shownAt_ = Clock::shared().monotonic();
    walk(int(ArsenalLayout::grouped(tools_).size()) + 2, unfoldEvery, nullptr);
    if (!keyMonitor_) watchOutside();
    armTimeout();
}

void Arsenal::place() {
    if (!panel_) return;
    Screens& screens = Screens::shared();
    const auto frame = screens.visibleFrame(screens.pointer());
    if (!frame) return;
    const int h = std::min(frame->height() - 20, ArsenalLayout::height(tools_));
    // Right edge 16 px in from the work area's, bottom 8 px above its bottom.
    const int x = frame->x() + frame->width() - ArsenalLayout::panelWidth - 16;
    const int y = frame->y() + frame->height() - 8 - h;
    panel_->setFrame(QRect(x, y, ArsenalLayout::panelWidth, h));
}

void Arsenal::walk(int target, double every, std::function<void()> done) {
    walkWork_.cancel();
    walkOn(++stepGen_, target, every, std::move(done));
}

void Arsenal::walkOn(int generation, int target, double every, std::function<void()> done) {
    if (generation != stepGen_) return;
    if (step_ == target) {
        if (done) done();
        return;
    }
    step_ += target > step_ ? 1 : -1;
    emit changed();
    later(
        every, [this, generation, target, every, done] { walkOn(generation, target, every, done); }, &walkWork_);
}

void Arsenal::hide() {
    hideWork_.cancel();
    keyMonitor_.reset();
    pointerMonitor_.reset();
    if (!panel_ || !panel_->visible() || hiding_) return;
    touring_ = false;
    caption_.reset();
    hiding_ = true;
    emit changed();
    walk(0, foldEvery, [this] {
        later(orderOutAfter, [this] {
            // A show() in between keeps the tray.
            if (!hiding_) return;
            hiding_ = false;
            panel_->orderOut();
            if (onOpenChange) onOpenChange(false);
            tools_.clear();
            suggestion_.clear();
            hovered_.reset();
            emit changed();
        });
    });
}

void Arsenal::armTimeout() {
    hideWork_.cancel();
    if (touring_) return;
    const double stay =
        std::max(Pill::num(QString::fromLatin1(Pill::Key::barStay), Pill::Default::barStay), minimumStay);
    later(
        stay,
        [this] {
            // The tray never closes under the pointer.
            if (panel_ && panel_->frame().contains(Screens::shared().pointer()))
                armTimeout();
            else
                hide();
        },
        &hideWork_);
}

void Arsenal::watchOutside() {
    keyMonitor_ = KeyWatch::shared().watch([this](const KeyEvent& event) {
        if (!event.down || event.ours || event.keyCode != Keys::Escape) return;
        // Escape in one of our own windows belongs to that window.
        if (OwnWindows::focused()) return;
        if (!panel_ || !panel_->visible() || hiding_ || touring_) return;
        hide();
    });
    pointerMonitor_ = PointerWatch::shared().watch([this](const PointerEvent& event) { outsideClick(event); });
}

void Arsenal::outsideClick(const PointerEvent& event) {
    // Left and right presses only; a press on the tray itself is the tray's own click.
    if (!event.down || (event.button != 1 && event.button != 3)) return;
    if (!panel_ || !panel_->visible() || hiding_ || touring_) return;
    // A press on the tray itself, or in another window of ours, is no click away.
    if (panel_->frame().contains(event.at) || OwnWindows::under(event.at)) return;
    if (Pill::on(QString::fromLatin1(Pill::Key::closeOnClickAway)) ||
        Clock::shared().monotonic() - shownAt_ > clickGrace)
        hide();
}

void Arsenal::step(int offset) {
    QStringList ids;
    for (const ArsenalTool& t : tools_)
        if (t.enabled) ids << t.id;
    if (ids.isEmpty()) return;
    const int n = int(ids.size());
    const int j = hovered_ ? int(ids.indexOf(*hovered_)) : -1;
    int next;
    if (j >= 0)
        next = ((j + offset) % n + n) % n;
    else
        next = offset >= 1 ? 0 : n - 1;
    hovered_ = ids[next];
    emit changed();
    armTimeout();
}

void Arsenal::pick(const QString& id) {
    auto it = std::find_if(tools_.begin(), tools_.end(), [&](const ArsenalTool& t) { return t.id == id; });
    if (it == tools_.end() || !it->enabled) return;
    PillTools::used(id);
    hide();
    later(pickAfter, [this, id] {
        if (onPick) onPick(id);
    });
}

bool Arsenal::pickLetter(quint16 keyCode) {
    if (!panel_ || !panel_->visible() || hiding_) return false;
    const auto id = ToolKeys::toolFor(keyCode);
    if (!id) return false;
    auto it = std::find_if(tools_.begin(), tools_.end(), [&](const ArsenalTool& t) { return t.id == *id; });
    if (it == tools_.end() || !it->enabled) return false;
    pick(*id);
    return true;
}

void Arsenal::openToday() {
    if (touring_) return;
    PillTools::used(QStringLiteral("today"));
    hide();
    later(pickAfter, [this] {
        if (onPick) onPick(QStringLiteral("today"));
    });
}

void Arsenal::setHovered(const std::optional<QString>& id) {
    if (hovered_ == id) return;
    hovered_ = id;
    emit changed();
}

void Arsenal::leave(const QString& id) {
    if (hovered_ == id) setHovered(std::nullopt);
}

void Arsenal::setKeyName(const QString& name) {
    keyName_ = name;
    emit changed();
}

void Arsenal::setCaption(const std::optional<QString>& caption) {
    caption_ = caption;
    emit changed();
}

void Arsenal::setTouring(bool on) {
    touring_ = on;
    if (on) hideWork_.cancel();
    emit changed();
}

void Arsenal::setSuggested(const std::optional<QString>& id) {
    suggested_ = id;
    emit changed();
}

void Arsenal::setSuggestion(const QString& text) {
    suggestion_ = text;
    emit changed();
}
