#include "app/HighlightTools.h"

#include <QCoreApplication>
#include <QTimeZone>

#include "app/AppDelegate.h"
#include "app/Delivery.h"
#include "app/Fixes.h"
#include "app/RunState.h"
#include "app/StatusColors.h"
#include "app/writeup/PutBack.h"
#include "cleanup/PromptRules.h"
#include "cleanup/ProofreadPass.h"
#include "core/CaptureStore.h"
#include "core/Clock.h"
#include "core/Log.h"
#include "nav/ShotsNav.h"
#include "text/Characters.h"
#include "text/UnicodeText.h"
#include "input/Selection.h"
#include "input/ui/HUD.h"
#include "look/Theme.h"
#include "platform/Accessibility.h"
#include "platform/KeyWatch.h"
#include "platform/Keys.h"
#include "texttools/CruxText.h"
#include "texttools/ui/CruxPanel.h"

namespace {

constexpr int proofreadLimit = 12000;

QString appName(const std::optional<RunningApp>& app) {
    return app && !app->name.isEmpty() ? app->name : QStringLiteral("?");
}

Capture record(const QString& app, const QString& raw, const QString& text, const QString& mode) {
    Capture c;
    c.id = QUuid::createUuid();
    c.at = Clock::shared().now();
    c.app = app;
    c.raw = raw;
    c.text = text;
    c.mode = mode;
    return c;
}

}  // namespace

HighlightTools::HighlightTools(AppDelegate& app, CruxPanel& panel, ToolPasses passes)
    : app_(app), panel_(panel), passes_(std::move(passes)) {}

QString HighlightTools::doneMessage(int fixes) {
    if (fixes == 0) return QStringLiteral("Proofread: all clear");
    return QStringLiteral("Proofread: ") + QString::number(fixes) +
           (fixes == 1 ? QStringLiteral(" fix") : QStringLiteral(" fixes"));
}

void HighlightTools::message(const QString& text) {
    app_.hud().show(text, StatusColors::grey());
    app_.hud().hide(1.6);
}

void HighlightTools::waitForKeys(int round, std::function<void()> then) {
    constexpr quint64 held = KeyFlag::Shift | KeyFlag::Control | KeyFlag::Option | KeyFlag::Command;
    if (round >= keyRounds || !(KeyWatch::shared().state().flags & held)) {
        then();
        return;
    }
    Clock::shared().after(keyWait, [this, round, then = std::move(then)]() mutable {
        if (!app_.quitting()) waitForKeys(round + 1, std::move(then));
    });
}

void HighlightTools::grabSelection(std::function<void(Grabbed)> done) {
    const std::optional<RunningApp> front = Apps::shared().frontmost();
    if (!Accessibility::shared().trusted() || (front && front->pid == QCoreApplication::applicationPid())) {
        done(std::nullopt);
        return;
    }
    waitForKeys(0, [front, done = std::move(done)] {
        if (const std::optional<QString> text = Selection::axSelected()) {
            done(std::make_pair(*text, front));
            return;
        }
        Selection::copySelected([front, done](std::optional<QString> copied) {
            if (!copied) {
                done(std::nullopt);
                return;
            }
            done(std::make_pair(*copied, front));
        });
    });
}

void HighlightTools::fromTray(const QString& key,
                              std::function<void(const QString&, const std::optional<RunningApp>&)> run) {
    if (app_.run().state() != RunState::State::idle) return;
    Cleaner::setBoxContext(std::nullopt);
    Cleaner::setMirrorTerms({});
    slog(key + QStringLiteral(" pressed"));
    grabSelection([this, key, run = std::move(run)](Grabbed grabbed) {
        if (app_.quitting()) return;
        if (!grabbed) {
            slog(key + QStringLiteral(": no highlighted text found"));
            message(QStringLiteral("Highlight some text first"));
            return;
        }
        run(grabbed->first, grabbed->second);
    });
}

void HighlightTools::proofreadSelection() {
    fromTray(QStringLiteral("Ctrl + Alt + P"),
             [this](const QString& text, const std::optional<RunningApp>& app) { proofread(text, app, std::nullopt); });
}

void HighlightTools::cruxSelection() {
    fromTray(QStringLiteral("Ctrl + Alt + T"),
             [this](const QString& text, const std::optional<RunningApp>& app) { crux(text, app); });
}

void HighlightTools::proofread(const QString& text, const std::optional<RunningApp>& app,
                               const std::optional<QString>& spoken) {
    if (!passes_.hasEngine()) {
        slog(QStringLiteral("proofread: no language model is set up"));
        message(QStringLiteral("Proofreading needs a language model · Settings → Engine"));
        return;
    }
    app_.hud().show(QStringLiteral("Proofreading"), Theme::ringNS(), true);
    const double started = Clock::shared().monotonic();
    passes_.proofread(text, [this, text, app, spoken, started](std::optional<QString> corrected) {
        if (app_.quitting()) return;
        HUD& hud = app_.hud();
        if (!corrected) {
            hud.hide(0);
            message(Characters::count(text) > proofreadLimit ? QStringLiteral("Too long to proofread in one go")
                                                             : QStringLiteral("Couldn't proofread that"));
            return;
        }
        // At least 1 whenever the words differ, however long the texts: a changed text is never all clear.
        const int fixes = Cleaner::changes(text, *corrected);
        slog(QString::asprintf("proofread %d chars, %d fixes, %.1fs", Characters::count(text), fixes,
                               Clock::shared().monotonic() - started));
        hud.hide(0);
        if (fixes == 0) {
            message(doneMessage(0));
            offer(text, app, Clock::shared().now());
            return;
        }
        const QString raw = spoken ? QStringLiteral("✎ ") + *spoken + QStringLiteral("\n\n") + text : text;
        Capture kept = record(appName(app), raw, *corrected, QStringLiteral("proofread"));
        kept.typed = *corrected;
        // Archived first: the correction is kept whatever becomes of it in the other application.
        CaptureStore::shared().add(std::move(kept));
        // The model took a while and the user may have clicked elsewhere: the correction replaces the
        // highlight only where it still stands, else it waits on the clipboard.
        const QString fixed = *corrected;
        PutBack::highlight(app_.delivery().host(), text, fixed, app, QStringLiteral("proofread"),
                           [this, fixed, app, fixes](bool placed) {
                               if (app_.quitting() || !placed) return;
                               const QDateTime at = Clock::shared().now();
                               app_.delivery().steps().notePaste(at);
                               message(doneMessage(fixes));
                               offer(fixed, app, at);
                           });
    });
}

void HighlightTools::offer(const QString& text, const std::optional<RunningApp>& app, const QDateTime& at) {
    if (!app) return;
    const RunningApp target = *app;
    Clock::shared().after(offerAfter, [this, text, target, at] {
        if (app_.quitting()) return;
        app_.fixes().offerTones(text, target, at, false, QStringLiteral("Proofread done · want a different tone?"));
    });
}

void HighlightTools::crux(const QString& text, const std::optional<RunningApp>& app) {
    const int words = int(UnicodeText::words(text).size());
    const int request = panel_.show(words);
    if (!passes_.hasEngine()) {
        slog(QStringLiteral("crux: no language model is set up"));
        panel_.finish(request, std::nullopt, false);
        return;
    }
    const double started = Clock::shared().monotonic();
    passes_.crux(text, [this, text, app, words, request, started](std::optional<CruxNotes> notes) {
        if (app_.quitting()) return;
        slog(QString::asprintf("crux %d words, %.1fs", words, Clock::shared().monotonic() - started));
        // A later request owns the panel now: this answer neither shows nor opens anything.
        const bool current = panel_.finish(request, notes);
        if (!notes) return;
        CaptureStore::shared().add(record(appName(app), text, CruxText::plain(*notes), QStringLiteral("crux")));
        if (!current || !ShotsNav::follow()) return;
        panel_.hide();
        ShotsNav::shared().setCrux(ShotsNav::Crux{text, *notes});
        ShotsNav::go(Pane::tools);
    });
}
