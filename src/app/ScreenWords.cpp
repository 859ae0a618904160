#include "app/ScreenWords.h"

#include <QCoreApplication>
#include <QTimer>

#include "cleanup/PromptRules.h"
#include "core/Clock.h"
#include "core/Log.h"
#include "core/MainLoop.h"
#include "core/WordStore.h"
#include "correction/MirrorStats.h"
#include "correction/ui/MirrorOverlay.h"
#include "input/LiveTranscriber.h"
#include "input/ui/HUD.h"
#include "look/Theme.h"
#include "pill/Pill.h"
#include "platform/Accessibility.h"
#include "platform/Apps.h"

namespace {
// The walk stops at its own limit; placing the terms on the screen follows it.
constexpr double kScanSeconds = 1.0;
constexpr double kFrontScanGivenUp = 10.0;
}  // namespace

ScreenWords::ScreenWords(HUD& hud) : hud_(hud), overlay_(std::make_unique<MirrorOverlay>()) {}

ScreenWords::~ScreenWords() = default;

namespace {
// Reads the window of `pid` on the accessibility thread, so a slow program never holds up the event
// loop, and hands the scan to `done` back there (unless the program is ending).
void scanOffLoop(qint64 pid, std::function<void(const MirrorScan&)> done) {
    const QStringList vocabulary = WordStore::shared().vocabulary();
    Accessibility::shared().post(
        [pid, vocabulary, done = std::move(done)] {
            MirrorScan found = Mirror::scan(pid, vocabulary);
            MainLoop::post([done, found = std::move(found)] { done(found); });
        },
        kScanSeconds);
}
}  // namespace

void ScreenWords::start(const std::optional<RunningApp>& target, bool targetIsSelf,
                        std::shared_ptr<LiveTranscriber> live, std::function<bool()> stillRecording) {
    const int generation = ++generation_;
    scan_.reset();
    Cleaner::setMirrorTerms({});
    if (!Mirror::on() || !target || targetIsSelf || target->pid <= 0) return;
    if (!Accessibility::shared().trusted()) return;
    // The window's last scan serves the run until its own is there: its words are the recogniser's
    // from the first audio on, and the write-up's when the run ends first.
    if (const std::optional<MirrorScan> last = waiting(target); last && !last->terms.isEmpty()) {
        scan_ = last;
        Cleaner::setMirrorTerms(last->plainWords());
        if (live) live->addContext(last->plainWords());
    }
    // The next turn lets "Listening" show first.
    std::weak_ptr<bool> alive = alive_;
    std::weak_ptr<LiveTranscriber> weakLive = live;
    const qint64 pid = target->pid;
    const quint64 window = target->window;
    QTimer::singleShot(0, hud_.panel(), [this, alive, pid, window, generation, weakLive, stillRecording] {
        if (alive.expired()) return;
        scan(pid, window, generation, weakLive, stillRecording);
    });
}

void ScreenWords::scan(qint64 pid, quint64 window, int generation, std::weak_ptr<LiveTranscriber> live,
                       const std::function<bool()>& recording) {
    if (generation != generation_ || (recording && !recording())) return;
    std::weak_ptr<bool> alive = alive_;
    scanOffLoop(pid, [this, alive, pid, window, generation, live, recording](const MirrorScan& found) {
        if (alive.expired()) return;
        keep(pid, window, found);
        scanned(found, generation, live, recording);
    });
}

void ScreenWords::scanned(const MirrorScan& found, int generation, std::weak_ptr<LiveTranscriber> live,
                          const std::function<bool()>& recording) {
    // The run may have ended while the window was read.
    if (generation != generation_ || (recording && !recording()) || found.terms.isEmpty()) return;
    scan_ = found;
    const QStringList words = found.plainWords();
    Cleaner::setMirrorTerms(words);
    overlay_->reach(found, hud_.panel() ? hud_.panel()->frameGeometry() : QRect());
    if (const std::shared_ptr<LiveTranscriber> transcriber = live.lock()) transcriber->addContext(words);
}

void ScreenWords::checkFront() {
    // One scan at a time; one that never came back does not stop the next.
    if (frontScanning_ && Clock::shared().monotonic() - frontSince_ < kFrontScanGivenUp) return;
    if (!Mirror::on()) return;
    // Asked every second: while the window looked at last stays in front, one question to the desktop
    // is enough (describing the window in front takes several).
    if (lookedAt_.window != 0 && Apps::shared().isFrontWindow(lookedAt_)) return;
    const std::optional<RunningApp> front = Apps::shared().frontmost();
    if (!front || front->window == lookedAt_.window) return;
    lookedAt_ = *front;
    if (front->pid <= 0 || front->pid == QCoreApplication::applicationPid()) return;
    // Without the accessibility service the scan finds no window, and costs the event loop nothing.
    frontScanning_ = true;
    frontSince_ = Clock::shared().monotonic();
    std::weak_ptr<bool> alive = alive_;
    const qint64 pid = front->pid;
    const quint64 window = front->window;
    scanOffLoop(pid, [this, alive, pid, window](const MirrorScan& found) {
        if (alive.expired()) return;
        frontScanning_ = false;
        keep(pid, window, found);
    });
}

void ScreenWords::keep(qint64 pid, quint64 window, const MirrorScan& found) { front_ = Front{pid, window, found}; }

std::optional<MirrorScan> ScreenWords::waiting(const std::optional<RunningApp>& target) const {
    if (!target || target->pid != front_.pid || target->window != front_.window) return std::nullopt;
    return front_.scan;
}

void ScreenWords::heard(const QString& text) { overlay_->heard(text); }

std::optional<MirrorScan> ScreenWords::take() {
    ++generation_;
    overlay_->armFallback(8);
    return std::exchange(scan_, std::nullopt);
}

void ScreenWords::cancel() {
    ++generation_;
    scan_.reset();
    Cleaner::setMirrorTerms({});
    overlay_->model().finish();
}

void ScreenWords::delivered(const MirrorScan& scan, const QString& typedText) {
    const QList<MirrorTerm> used = Mirror::used(scan, typedText);
    overlay_->model().finish();
    if (!used.isEmpty()) {
        announce(used);
        slog(QStringLiteral("mirror: used ") + QString::number(used.size()) +
             QStringLiteral(" word(s) from the screen"));
    }
    Cleaner::setMirrorTerms({});
}

void ScreenWords::announce(const QList<MirrorTerm>& used) {
    const int n = int(used.size());
    if (!Pill::on(QString::fromLatin1(Pill::Key::mirrorMessage))) {
        MirrorStats::shared().add(n);
        return;
    }
    const std::optional<QString> levelUp = MirrorStats::shared().add(n);
    QStringList first;
    for (const MirrorTerm& t : used.mid(0, 3)) first << t.word;
    const QString words = first.join(QStringLiteral(", "));
    QString message;
    if (levelUp) {
        message = QStringLiteral("Mirror · level up: ") + *levelUp + QStringLiteral("! · caught ") + words;
    } else {
        const int streak = MirrorStats::shared().streak();
        const QString tail = streak >= 2 ? QString::number(streak) + QStringLiteral("-day streak")
                                         : MirrorStats::level(MirrorStats::shared().data().total);
        message = QStringLiteral("Mirror caught ") + words + QStringLiteral(" · +") + QString::number(10 * n) +
                  QStringLiteral(" · ") + tail;
    }
    std::weak_ptr<bool> alive = alive_;
    Clock::shared().after(0.4, [this, alive, message] {
        if (alive.expired()) return;
        hud_.show(message, Theme::ringNS());
        hud_.hide(3);
    });
}
