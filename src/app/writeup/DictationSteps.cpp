#include "app/writeup/DictationSteps.h"

#include <QLocale>

#include "app/writeup/PutBack.h"
#include "app/writeup/WriteUp.h"
#include "core/CaptureStore.h"
#include "core/Clock.h"
#include "core/Log.h"
#include "core/RichCopy.h"
#include "text/Characters.h"
#include "input/Paster.h"
#include "input/Selection.h"
#include "pill/Pill.h"
#include "platform/Accessibility.h"
#include "platform/Apps.h"

namespace {

bool takesText(const AxRef& element) {
    if (!element) return false;
    const AxRole role = element->role();
    return element->valueSettable() || element->selectedTextSettable() || element->editable() ||
           role == AxRole::TextField || role == AxRole::TextArea || role == AxRole::ComboBox ||
           role == AxRole::SearchField;
}

}  // namespace

DictationSteps::DictationSteps(RunHost& host, CaptureStore& captures) : host_(host), captures_(captures) {}

void DictationSteps::report(int job, const QString& text, Tint tint, double hideAfter) {
    host_.done(job);
    host_.show(text, tint);
    host_.hide(hideAfter);
}

void DictationSteps::activate(const std::optional<RunningApp>& app) {
    if (app && !Apps::shared().isActive(*app)) Apps::shared().activate(*app);
}

void DictationSteps::showIfCurrent(int job, const QString& text, Tint tint, bool sweeping, bool massaging) {
    if (job == host_.job()) host_.show(text, tint, sweeping, massaging);
}

void DictationSteps::nothingHeard(int job) { report(job, QStringLiteral("Didn't catch that")); }

void DictationSteps::notTranscribed(int job, bool kept) {
    report(job, kept ? QStringLiteral("Couldn't transcribe that · recording saved in Archive")
                     : QStringLiteral("Couldn't transcribe that"));
}

void DictationSteps::wordTaught(int job, const QString& word) {
    report(job, QStringLiteral("Added to your words: ") + word);
}

QString DictationSteps::dayLabel(const QString& day, const QDate& today) {
    if (day == today.toString(QStringLiteral("yyyy-MM-dd"))) return QStringLiteral("Today");
    QDate date = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid()) date = today;
    return QLocale().dayName(date.dayOfWeek(), QLocale::LongFormat);
}

void DictationSteps::todoAdded(int job, const QString& text, const QString& day) {
    if (addTodo) addTodo(text, day);
    const QString label = dayLabel(day, Clock::shared().now().toLocalTime().date());
    slog(QStringLiteral("today: to-do added by voice for ") + label);
    report(job, QStringLiteral("Added to ") + label + QStringLiteral(": ") + WriteUp::firstCharacters(text, 48));
}

void DictationSteps::editLast(int job, const VoiceCommand::LastEdit& edit, const std::optional<RunningApp>& app) {
    if (job != host_.job()) return;
    if (onEditLast)
        onEditLast(edit, app, job);
    else
        host_.done(job);
}

bool DictationSteps::trusted() { return Accessibility::shared().trusted(); }

void DictationSteps::copySelected(std::function<void(std::optional<QString>)> done) {
    Selection::copySelected(std::move(done));
}

void DictationSteps::crux(int job, const QString& selection, const std::optional<RunningApp>& app) {
    if (job != host_.job()) return;
    host_.done(job);
    if (onCrux) onCrux(selection, app);
}

void DictationSteps::proofread(int job, const QString& selection, const std::optional<RunningApp>& app,
                               const QString& spoken) {
    if (job != host_.job()) return;
    host_.done(job);
    if (onProofread) onProofread(selection, app, spoken);
}

void DictationSteps::commandResult(int job, const std::optional<RunningApp>& app, const QString& selection,
                                   const QString& result) {
    if (job != host_.job()) return;
    host_.done(job);
    // The model took a while: focus may have moved, so the highlight is replaced only where it still is.
    PutBack::highlight(host_, selection, result, app, QStringLiteral("command"));
}

void DictationSteps::commandFailed(int job, const QString& selection) {
    report(job, Characters::count(selection) > 6000 ? QStringLiteral("That selection is too long to edit")
                                                    : QStringLiteral("Couldn't edit that"));
}

void DictationSteps::shortcut(int job, const std::optional<RunningApp>& app, bool targetIsSelf,
                              const Snippet& snippet) {
    if (job != host_.job()) return;
    if (trusted() && app && !targetIsSelf) {
        activate(app);
        const QString text = snippet.text;
        Clock::shared().after(0.05, [text] { Paster::paste(text); });
    } else {
        RichCopy::copy(snippet.text);
    }
    host_.done(job);
}

bool DictationSteps::keepUntyped(const DeliveryInputs& delivery, const QString& reason, const QString& logWhat,
                                 const QString& message) {
    RichCopy::copy(delivery.typedText);
    captures_.update(delivery.captureID,
                     [reason](Capture& capture) { capture.mode += QStringLiteral(" · not typed (") + reason + ')'; });
    const QString name =
        delivery.targetApp && !delivery.targetApp->name.isEmpty() ? delivery.targetApp->name : QStringLiteral("?");
    slog(logWhat + QStringLiteral(" in ") + name + QStringLiteral(" · kept in Archive + clipboard"));
    host_.done(delivery.job);
    host_.show(message, Tint::orange);
    host_.hide(5);
    return false;
}

void DictationSteps::remember(const DeliveryInputs& delivery) {
    const qint64 pid = delivery.targetApp->pid;
    if (!recent_.isEmpty() && recent_.last().app != pid) recent_.clear();
    const bool full = recent_.size() >= maxRecent;
    recent_.append({delivery.box, pid, delivery.captureID, Clock::shared().now()});
    if (full) recent_.removeFirst();
}

void DictationSteps::wordsUsed(const DeliveryInputs& d) {
    // Just before the capture's own time: the capture itself is not an earlier use.
    const QList<WordHit> hits = VocabStore::shared().hits(d.written, d.readyAt.addMSecs(-1), captures_.captures());
    if (hits.isEmpty() || !Pill::on(QString::fromLatin1(Pill::Key::wordBubble))) return;
    slog(QStringLiteral("new words used: ") + QString::number(hits.size()));
    Clock::shared().after(0.4, [this, hits] {
        if (showWords) showWords(hits);
    });
}

bool DictationSteps::deliver(const DeliveryInputs& d) {
    if (d.job != host_.job()) {
        slog(QStringLiteral("write-up dropped: the talk key was pressed again"));
        return false;
    }
    wordsUsed(d);
    const bool isSelf = d.targetIsSelf;
    const bool trusted = this->trusted();

    bool focusLost = false;
    if (d.targetApp && trusted && !isSelf && d.boxAtStart) {
        activate(d.targetApp);
        const AxRef focused = Paster::focused(*d.targetApp);
        const bool fine = !focused || focused->same(*d.boxAtStart) || Paster::sameWindow(focused, d.boxAtStart);
        if (!fine) {
            const bool ok = Paster::refocus(d.boxAtStart, *d.targetApp);
            slog(QStringLiteral("focus moved while talking · ") +
                 (ok ? QStringLiteral("put the cursor back in your box")
                     : QStringLiteral("couldn't get back to your box")));
            focusLost = !ok;
        }
    }

    // Focus that sat on a button from the start is still no text box: the paste would go nowhere.
    const AxRef start = takesText(d.boxAtStart) ? d.boxAtStart : nullptr;
    if (d.targetApp && trusted && !isSelf && (focusLost || Paster::noTextBox(*d.targetApp, start))) {
        return focusLost ? keepUntyped(d, QStringLiteral("something popped up"), QStringLiteral("pop-up"),
                                       QStringLiteral("Something popped up · saved in Archive · Ctrl+V to paste"))
                         : keepUntyped(d, QStringLiteral("no text box"), QStringLiteral("no text box"),
                                       QStringLiteral("No text box · saved in Archive · Ctrl+V to paste"));
    }
    // Without an application noted at key-down there is no telling what is in front now: never type blind.
    if (!d.targetApp && trusted)
        return keepUntyped(d, QStringLiteral("no application"), QStringLiteral("no application"),
                           QStringLiteral("No app in front · saved in Archive · Ctrl+V to paste"));

    if (trusted && !isSelf) {
        activate(d.targetApp);
        const QString text = d.style == Style::code ? d.typedText : d.typedText + QLatin1Char(' ');
        Clock::shared().after(0.05, [this, text, d] {
            Paster::paste(text);
            lastPasteAt_ = Clock::shared().now();
            pastedJob_ = d.job;
            if (onTyped) onTyped(d);
            if (waitingBar_ && waitingBar_->job == d.job && onFixBar)
                onFixBar(*std::exchange(waitingBar_, std::nullopt));
        });
        remember(d);
        host_.done(d.job);
        return true;
    }

    if (!isSelf) {
        RichCopy::copy(d.typedText);
        host_.show(QStringLiteral("Copied · allow Accessibility to type it in"), Tint::grey);
        host_.hide(1.6);
        host_.done(d.job);
        return false;
    }

    if (todoPadTake && todoPadTake(d.typedText)) {
        host_.show(QStringLiteral("Added to your to-dos"), Tint::grey);
        host_.hide(1.6);
    } else if (tryIt && tryIt(d.typedText)) {
        slog(QStringLiteral("dictation: typed into the Try it box"));
    } else {
        // Nothing of ours took it: the words still reach the user.
        return keepUntyped(d, QStringLiteral("own window"), QStringLiteral("own window"),
                           QStringLiteral("Not typed · saved in Archive · Ctrl+V to paste"));
    }
    host_.done(d.job);
    return false;
}

bool DictationSteps::inPasswordField(const std::optional<RunningApp>& app, bool targetIsSelf) {
    return app && !targetIsSelf && trusted() && Paster::inPasswordField(*app);
}

void DictationSteps::notTypedIntoPassword(int job, const QString& text, const std::optional<RunningApp>& app) {
    RichCopy::copy(text);
    slog(QStringLiteral("password field in ") + (app && !app->name.isEmpty() ? app->name : QStringLiteral("?")) +
         QStringLiteral(" · not typed, not kept · on the clipboard"));
    host_.done(job);
    host_.show(QStringLiteral("Parlune doesn't type into password fields · Ctrl+V to paste"), Tint::orange);
    host_.hide(5);
}

void DictationSteps::screenWordsTyped(int job, const MirrorScan& scan, const QString& typed) {
    // Finishing the cycle and counting the score belong to the run that read the screen, even when a
    // newer run has started since.
    Q_UNUSED(job);
    if (onScreenWords) onScreenWords(scan, typed);
}

void DictationSteps::fixBar(const FixBarInputs& in) {
    // The bar works on the text as it stands in the box: it waits for its run's paste.
    if (in.job != pastedJob_) {
        waitingBar_ = in;
        return;
    }
    if (onFixBar) onFixBar(in);
}
