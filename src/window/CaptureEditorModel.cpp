/*
 * Holds the working text of one capture while it is edited and writes changes through to the
 * capture store. Edits, word fixes and undo steps meet in setDraft, which updates the draft, the
 * stored capture and the listeners in that order. Model jobs take a snapshot of the draft, run on
 * a worker and post their answer back to the event loop, where the model may have gone in the
 * meantime. The busy word admits one job at a time and also blocks undo. Short notes tell the user
 * how an action ended.
 */
#include "window/CaptureEditorModel.h"

#include <QCoreApplication>

#include "cleanup/CleanupRules.h"
#include "cleanup/GroomPass.h"
#include "cleanup/MassagePass.h"
#include "cleanup/Tone.h"
#include "cleanup/TranslatePass.h"
#include "core/CaptureStore.h"
#include "core/Clock.h"
#include "core/RichCopy.h"
#include "core/Settings.h"
#include "core/WordStore.h"
#include "core/Workers.h"
#include "window/CaptureEditing.h"

namespace {

// A capture without a list of unsure words ends up with an empty one. The match is exact, letter
// case included.
void dropWord(Capture& capture, const QString& word) {
    QStringList list = capture.unsure.value_or(QStringList());
    list.removeAll(word);
    capture.unsure = list;
}

}  // namespace

// The store may go away before the model, so store_ is tested before use; words_ is used without
// such a test.
CaptureEditorModel::CaptureEditorModel(CaptureStore& store, WordStore& words, QUuid id, QObject* parent)
    : QObject(parent), store_(&store), words_(words), id_(id) {
    connect(&store, &CaptureStore::changed, this, &CaptureEditorModel::captureChanged);
}

CaptureEditorModel::~CaptureEditorModel() = default;

// Returns a copy found by id, so changes have to go through the store's update. Empty when the
// store has gone or no longer holds the capture, and callers then do nothing.
std::optional<Capture> CaptureEditorModel::capture() const {
    if (!store_) return std::nullopt;
    for (const Capture& c : store_->captures())
        if (c.id == id_) return c;
    return std::nullopt;
}

void CaptureEditorModel::show() {
    if (const auto c = capture()) {
        // Set directly rather than through setDraft: the text has just come from the store and
        // needs no writing back. If the capture is missing, the old draft stays.
        draft_ = c->text;
        emit draftChanged(draft_);
    }
}

void CaptureEditorModel::setDraft(const QString& text) {
    // Stops the echo when a text box answers draftChanged by handing the same text back.
    if (text == draft_) return;
    draft_ = text;
    const auto c = capture();
    // The capture is written only when its text differs, which spares the store a needless change.
    // No undo step is made here; replaceDraft, or the job's answer, pushes one first.
    if (c && c->text != text && store_) store_->update(id_, [text](Capture& capture) { capture.text = text; });
    emit draftChanged(draft_);
}

void CaptureEditorModel::replaceDraft(const QString& text) {
    // Pushed before setDraft overwrites it: replacing "a" with "b" leaves "a" on the stack for
    // undo to bring back.
    undo_ << draft_;
    emit undoChanged();
    setDraft(text);
}

void CaptureEditorModel::flash(const QString& message) {
    note_ = message;
    emit noteChanged();
    // Only the latest message's own timer clears it; a repeat of the same text keeps the first timer,
    // so the note goes 2 s after the first of the two.
    QPointer<CaptureEditorModel> self(this);
    Clock::shared().after(noteSeconds, [self, message] {
        if (!self || self->note_ != message) return;
        self->note_.reset();
        emit self->noteChanged();
    });
}

void CaptureEditorModel::copy() {
    RichCopy::copy(draft_);
    flash(QStringLiteral("Copied"));
}

void CaptureEditorModel::undo() {
    // A running job will put its own snapshot on the stack and replace the draft, so undo waits
    // until it is done.
    if (undo_.isEmpty() || busy_) return;
    const QString last = undo_.takeLast();
    emit undoChanged();
    setDraft(last);
}

void CaptureEditorModel::fix(const QString& heard, const QString& meant) {
    const CaptureEditing::Replaced replaced = CaptureEditing::fixWord(draft_, heard, meant);
    replaceDraft(replaced.text);
    // Teaching does not depend on the word being in the draft: a pair whose heard form was already
    // reworded can still help next time. The meant spelling comes first here, unlike in fixWord.
    const bool learned = words_.teach(meant, heard);
    // The word leaves the unsure list even when the word store refused the pair, since the user
    // has dealt with it.
    if (store_) store_->update(id_, [heard](Capture& c) { dropWord(c, heard); });
    flash(CaptureEditing::fixMessage(heard, meant, replaced.found, learned));
}

void CaptureEditorModel::dismiss(const QString& word) {
    if (store_) store_->update(id_, [word](Capture& c) { dropWord(c, word); });
}

void CaptureEditorModel::useThis() {
    if (const auto c = capture()) replaceDraft(Cleaner::basic(c->raw));
}

void CaptureEditorModel::learn() {
    const auto c = capture();
    if (!c) return;
    // The comparison starts from the text as of the last learned fix, or from the basic clean-up
    // of the raw words before there is one.
    const QString baseline = c->typed ? *c->typed : Cleaner::basic(c->raw);
    const std::optional<LearnedFix> found = words_.learn(baseline, draft_);
    if (!found) {
        flash(CaptureEditing::nothingToLearn());
        return;
    }
    // learn() returns the changed phrase it found, so the store is asked separately whether it
    // holds the pair.
    const bool learned = CaptureEditing::holds(words_, found->word, found->heardAs);
    flash(CaptureEditing::learnMessage(*found, learned));
    const QString now = draft_;
    // Moves the baseline up to this draft, so the next call looks at later edits only. It moves
    // even when the store refused the pair, but not when nothing was found.
    if (store_) store_->update(id_, [now](Capture& capture) { capture.typed = now; });
}

void CaptureEditorModel::remove() {
    if (store_) store_->remove(id_);
}

void CaptureEditorModel::copyTranslation() {
    const auto c = capture();
    if (!c || !c->translation) return;
    RichCopy::copy(*c->translation);
    flash(QStringLiteral("Copied"));
}

void CaptureEditorModel::setBusy(std::optional<QString> word) {
    busy_ = std::move(word);
    emit busyChanged();
}

// Runs `work` on a worker with the draft as it stood at the call. `work` must use only what it
// captured, so callers read settings and vocabulary beforehand on the event loop. The answer is
// posted to the application object, because the model itself may be deleted while the job runs.
void CaptureEditorModel::act(const QString& busyWord, std::function<std::optional<QString>(const QString&)> work) {
    if (busy_) return;
    const QString snapshot = draft_;
    setBusy(busyWord);
    QPointer<CaptureEditorModel> self(this);
    Workers::start([self, snapshot, work = std::move(work)] {
        std::optional<QString> answer = work(snapshot);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, snapshot, answer = std::move(answer)] {
                if (!self) return;  // the row closed: the answer lands nowhere
                self->setBusy(std::nullopt);
                // No answer means the model could not run; an answer equal to the snapshot changes
                // nothing and adds no undo step.
                if (!answer)
                    self->flash(QStringLiteral("On-device AI not available"));
                else if (*answer == snapshot)
                    self->flash(QStringLiteral("Already tidy"));
                else {
                    // The snapshot is pushed, so undo returns to the text the job was given.
                    self->undo_ << snapshot;
                    emit self->undoChanged();
                    // The user's word fixes are applied last, over whatever the model wrote.
                    self->setDraft(self->words_.applyFixes(*answer));
                }
            },
            Qt::QueuedConnection);
    });
}

void CaptureEditorModel::sweep() {
    const QStringList words = words_.vocabulary();
    act(QStringLiteral("Sweeping"), [words](const QString& text) {
        return Cleaner::groom(text, Style::plain, words, std::nullopt, Cleaner::fast());
    });
}

void CaptureEditorModel::massage() {
    QList<Tone> tones = Tone::blend(Settings::shared().string(QStringLiteral("massageTone"), QStringLiteral("polite")));
    // A setting that yields no tone falls back to polite, so the pass is never given an empty
    // list.
    if (tones.isEmpty()) tones = {Tone::polite};
    const QStringList words = words_.vocabulary();
    act(QStringLiteral("Massaging"), [tones, words](const QString& text) {
        return Cleaner::massage(text, tones, Style::plain, words, false, false);
    });
}

// Does not go through act(), which drops the answer once the editor has closed and otherwise puts
// it in the draft. Here the draft and the undo stack stay as they are, and the result goes into
// the capture.
void CaptureEditorModel::translate() {
    if (busy_) return;
    const QString snapshot = draft_;
    const QString language = CaptureEditing::language(Settings::shared().string(QStringLiteral("translateTo")));
    setBusy(QStringLiteral("Translating"));
    QPointer<CaptureEditorModel> self(this);
    // The store and the id are copied out of the model, so the answer can be saved without it.
    QPointer<CaptureStore> store = store_;
    const QUuid id = id_;
    Workers::start([self, store, id, snapshot, language] {
        std::optional<QString> answer = Cleaner::translate(snapshot, language);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, store, id, language, answer = std::move(answer)] {
                // The translation belongs to the capture, so it is kept even when the editor has closed.
                if (answer && store)
                    store->update(id, [text = *answer, language](Capture& c) {
                        c.translation = text;
                        // Set in the same update as the text, so the stored translation and its
                        // language always match.
                        c.translationLang = language;
                    });
                if (!self) return;
                self->setBusy(std::nullopt);
                if (!answer) self->flash(QStringLiteral("Couldn't translate"));
            },
            Qt::QueuedConnection);
    });
}
