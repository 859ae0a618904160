/*
 * Translates the editor's text, or its highlighted part, into the picked languages one after
 * another, filling a result card per language and keeping each answer in the capture store. Text
 * can also be handed over from another application through the navigation state, which starts a
 * run at once. A run carries a job number, and starting a newer one makes answers to the older one
 * count for nothing. The model remembers where the text came from, a range of the editor or an
 * application, so that back() can put a translation in its place and fall back to the clipboard
 * when that place has changed.
 */
#include "texttools/TranslateModel.h"

#include <QPointer>

#include "core/CaptureStore.h"
#include "core/Log.h"
#include "core/RichCopy.h"
#include "core/Settings.h"
#include "nav/ShotsNav.h"
#include "nav/TranslateRequest.h"
#include "text/Characters.h"
#include "text/UnicodeText.h"
#include "input/Paster.h"

namespace TranslateLangs {

// These names are also what is stored in the settings and passed to the translate pass. Changing a
// spelling makes chosen() drop picks saved under the old one.
const QStringList& translateLanguages() {
    static const QStringList names = {QStringLiteral("English"),
                                      QStringLiteral("Italian"),
                                      QStringLiteral("French"),
                                      QStringLiteral("Spanish"),
                                      QStringLiteral("German"),
                                      QStringLiteral("Portuguese"),
                                      QStringLiteral("Dutch"),
                                      QStringLiteral("Greek"),
                                      QStringLiteral("Japanese"),
                                      QStringLiteral("Korean"),
                                      QStringLiteral("Chinese (Simplified)"),
                                      QStringLiteral("Indonesian"),
                                      QStringLiteral("Vietnamese"),
                                      QStringLiteral("Thai"),
                                      QStringLiteral("Hindi"),
                                      QStringLiteral("Arabic")};
    return names;
}

// Each of these also appears in translateLanguages() with the same spelling.
const QStringList& parluneLanguages() {
    static const QStringList names = {QStringLiteral("Italian"),
                                      QStringLiteral("French"),
                                      QStringLiteral("Spanish"),
                                      QStringLiteral("German"),
                                      QStringLiteral("Greek"),
                                      QStringLiteral("Japanese"),
                                      QStringLiteral("Chinese (Simplified)"),
                                      QStringLiteral("Indonesian"),
                                      QStringLiteral("Vietnamese")};
    return names;
}

// A stored "French||Greek" gives French and Greek, since empty pieces and names not offered are
// skipped. Repeated names are let through, and run() merges them. The live language is taken as it
// stands, without a check against the list, and the last fallback means the answer is never empty.
QStringList chosen() {
    QStringList out;
    for (const QString& piece : Settings::shared().string(QStringLiteral("translateLangs")).split(u'|'))
        if (!piece.isEmpty() && translateLanguages().contains(piece)) out << piece;
    if (!out.isEmpty()) return out;
    const QString live = Settings::shared().string(QStringLiteral("translateTo"));
    if (!live.isEmpty()) return {live};
    return {QStringLiteral("Italian")};
}

}  // namespace TranslateLangs

namespace {
int words(const QString& text) { return int(UnicodeText::words(text).size()); }
}  // namespace

TranslateModel& TranslateModel::shared() {
    static TranslateModel* model = [] {
        // The passes are filled in afterwards because they need the model itself as their context.
        auto* m = new TranslateModel(CaptureStore::shared(), {},
                                     [](const QString& expect, const QString& translation, const RunningApp& app,
                                        std::function<void(bool)> done) {
                                         Paster::replaceSelection(expect, translation, app, std::move(done));
                                     });
        m->passes_ = ToolPasses::real(m);
        return m;
    }();
    return *model;
}

TranslateModel::TranslateModel(CaptureStore& store, ToolPasses passes, Replace replace, QObject* parent)
    : QObject(parent),
      store_(store),
      passes_(std::move(passes)),
      replace_(std::move(replace)),
      chosen_(TranslateLangs::chosen()),
      note_(1.8, [this] { emit changed(); }) {}

void TranslateModel::pageShown() {
    // The setting may have been written elsewhere since the model was built, and the model
    // outlives its pages.
    chosen_ = TranslateLangs::chosen();
    emit changed();
}

void TranslateModel::toggle(const QString& lang) {
    if (!chosen_.contains(lang)) {
        // A fourth pick pushes out the oldest: Italian, French, Greek plus German becomes French,
        // Greek, German.
        if (chosen_.size() >= 3) chosen_.removeFirst();
        chosen_ << lang;
    } else if (chosen_.size() >= 2) {
        chosen_.removeAll(lang);
    }
    Settings::shared().set(QStringLiteral("translateLangs"), chosen_.join(u'|'));
    emit changed();
}

void TranslateModel::setInput(const QString& text) {
    if (text == input_) return;
    input_ = text;
    emit changed();
}

void TranslateModel::setSelection(const std::optional<Range>& range) {
    if (range == sel_) return;
    sel_ = range;
    emit changed();
}

// The selection and the text are set separately, so the range may be out of date and is checked
// before use. With "good day", 5 to 8 gives "day", while 7 to 12 runs past the 8 characters and
// gives none. An empty range or one holding only white space also counts as no highlight, and then
// the whole text is translated.
std::optional<TranslateModel::Part> TranslateModel::highlighted() const {
    if (!sel_ || sel_->end <= sel_->start || sel_->start < 0) return std::nullopt;
    if (sel_->end > input_.size()) return std::nullopt;
    const QString part = input_.mid(sel_->start, sel_->end - sel_->start);
    if (UnicodeText::isBlank(part)) return std::nullopt;
    return Part{part, *sel_};
}

void TranslateModel::toggleOpen(const QUuid& id) {
    if (openID_ == id)
        openID_.reset();
    else
        openID_ = id;
    emit changed();
}

bool TranslateModel::canTranslate() const { return !UnicodeText::isBlank(input_) && !chosen_.isEmpty(); }

QString TranslateModel::buttonLabel() const {
    return highlighted() ? QStringLiteral("Translate highlighted") : QStringLiteral("Translate");
}

// With "day" highlighted in "good day" this reads "1 of 2 words highlighted".
QString TranslateModel::countLabel() const {
    const int all = words(input_);
    if (const auto part = highlighted())
        return QString::number(words(part->text)) + QStringLiteral(" of ") + QString::number(all) +
               QStringLiteral(" words highlighted");
    return QString::number(all) + QStringLiteral(" words");
}

QString TranslateModel::fromLabel() const {
    if (!fromApp_ || fromApp_->name.isEmpty() || source_.isEmpty()) return {};
    return QStringLiteral("Highlighted in ") + fromApp_->name;
}

// The order of the cases must match back(), or the button would promise one thing and do another:
// a remembered editor range wins over the application.
QString TranslateModel::backLabel() const {
    if (fieldRange_) return QStringLiteral("Swap it into the text");
    if (fromApp_ && !source_.isEmpty())
        return QStringLiteral("Put it back in ") +
               (fromApp_->name.isEmpty() ? QStringLiteral("the app") : fromApp_->name);
    return {};
}

void TranslateModel::translate() {
    if (!canTranslate()) return;
    if (const auto part = highlighted()) {
        // Both the place and its text are remembered, because the selection may move while the
        // answers are on their way and swapInField() needs to recognise the spot later.
        fieldRange_ = part->range;
        fieldPart_ = part->text;
        run(part->text);
    } else {
        // A translation of the whole text has no spot in the editor to be swapped into, so a range
        // left by an earlier run is forgotten.
        fieldRange_.reset();
        fieldPart_.clear();
        run(input_);
    }
}

// Blank text returns before the job number moves, so a run in progress goes on undisturbed.
// Otherwise all cards are laid out as working before the first pass is asked, so the answers have
// a card to land in.
void TranslateModel::run(const QString& text) {
    const QString trimmed = UnicodeText::trimmed(text);
    if (trimmed.isEmpty()) return;
    const int job = ++job_;  // the earlier run, if any, no longer counts
    QStringList langs;
    for (const QString& lang : chosen_)
        if (!langs.contains(lang)) langs << lang;  // a language picked twice gets one card
    results_.clear();
    for (const QString& lang : langs) results_ << TranslateResult{lang, std::nullopt, true};
    // Fixed at the start, so the captures of this run name the application the text came from even
    // if the editor is refilled meanwhile.
    const QString appName = fromApp_ && !fromApp_->name.isEmpty() ? fromApp_->name : QStringLiteral("Parlune");
    emit changed();
    step(job, trimmed, langs, 0, appName);
}

// Asks for one language and moves on to the next only from inside its answer, so one run has a
// single request open at a time. Going past the last index ends the chain and writes the log line.
void TranslateModel::step(int job, const QString& text, const QStringList& langs, int index, const QString& appName) {
    if (index >= langs.size()) {
        slog(QStringLiteral("translate ") + QString::number(Characters::count(text)) + QStringLiteral(" chars into ") +
             langs.join(QStringLiteral(", ")));
        return;
    }
    const QString lang = langs[index];
    passes_.translate(text, lang, [this, job, text, langs, index, appName, lang](std::optional<QString> answer) {
        if (job != job_) return;  // a newer run started: this answer is dropped
        // The card is looked up by language, which works because run() removed duplicates.
        for (TranslateResult& card : results_) {
            if (card.lang != lang) continue;
            // A failed answer leaves the card finished but without text; it isn't kept, and the
            // next language is still tried.
            card.text = answer;
            card.working = false;
            break;
        }
        if (answer) keep(text, lang, *answer, appName);
        emit changed();
        step(job, text, langs, index + 1, appName);
    });
}

void TranslateModel::keep(const QString& text, const QString& lang, const QString& translation,
                          const QString& appName) {
    const QDateTime now = Clock::shared().now();
    for (const Capture& c : store_.captures()) {
        // The wording of the new translation plays no part: the same text and language within 120
        // s counts as a repeat, even when the model answered differently. At 119.9 s nothing is
        // added, at 120 s a new entry is.
        if (c.mode == u"translate" && c.raw == text && c.translationLang == lang &&
            c.at.msecsTo(now) < qint64(repeatWindow * 1000))
            return;  // the same translation a moment ago: the earlier entry stands
    }
    Capture capture;
    capture.id = QUuid::createUuid();
    capture.at = now;
    capture.app = appName;
    capture.raw = text;
    capture.text = translation;
    capture.mode = QStringLiteral("translate");
    capture.translation = translation;
    capture.translationLang = lang;
    store_.add(std::move(capture));
}

void TranslateModel::handOver() {
    ShotsNav& nav = ShotsNav::shared();
    if (!nav.translate()) return;
    // Copied before the slot is emptied, as the request is still needed below. The emptied slot
    // makes a second call return early.
    const TranslateRequest request = *nav.translate();
    nav.setTranslate(std::nullopt);
    input_ = request.text;
    // Kept exactly as received, since this is what replace() later expects to find in the
    // application. run() trims only its own copy.
    source_ = request.text;
    fromApp_ = request.app;
    // A remembered place in an earlier text must not take this text's translation.
    fieldRange_.reset();
    fieldPart_.clear();
    emit changed();
    run(request.text);
}

void TranslateModel::paste(const std::optional<QString>& clipboard) {
    if (!clipboard) return;
    input_ = *clipboard;
    // Pasted text has no tie to the application the former text came from, so its label and the
    // put-back go away.
    fromApp_.reset();
    source_.clear();
    fieldRange_.reset();
    fieldPart_.clear();
    emit changed();
}

void TranslateModel::clear() {
    input_.clear();
    results_.clear();
    source_.clear();
    fromApp_.reset();
    emit changed();
}

void TranslateModel::copy(const QString& translation) {
    RichCopy::copy(translation);
    flash(QStringLiteral("Copied"));
}

// Does nothing when the text came from neither a highlighted range nor an application, the case in
// which backLabel() is empty.
void TranslateModel::back(const QString& translation) {
    if (fieldRange_)
        swapInField(translation);
    else if (fromApp_ && !source_.isEmpty())
        replace(translation, *fromApp_);
}

void TranslateModel::swapInField(const QString& translation) {
    // The remembered place is used only while it still holds the remembered text. With "day" taken
    // from 5 to 8 of "good day", typing "A " in front leaves "d d" there, so the translation is
    // copied instead of overwriting the wrong letters.
    if (fieldRange_ && fieldRange_->end <= input_.size() &&
        input_.mid(fieldRange_->start, fieldRange_->end - fieldRange_->start) == fieldPart_) {
        input_.replace(fieldRange_->start, fieldRange_->end - fieldRange_->start, translation);
        // The offsets belong to the text before the swap. Forgetting them also keeps another
        // card's translation from being swapped in at the same spot.
        fieldRange_.reset();
        sel_.reset();
        fieldPart_.clear();
        flash(QStringLiteral("Swapped in"));
        return;
    }
    flash(QStringLiteral("The text changed · copied instead"));
    RichCopy::copy(translation);
}

void TranslateModel::replace(const QString& translation, const RunningApp& app) {
    // The answer may come after the model is gone, so the callback holds a guarded pointer and
    // checks it before use.
    QPointer<TranslateModel> self(this);
    replace_(source_, translation, app, [self, translation](bool ok) {
        if (ok || !self) return;
        // When the text couldn't be put back, the translation goes to the clipboard and the main
        // window is asked for, so that the note explaining it can be seen.
        RichCopy::copy(translation);
        ShotsNav::shared().postOpenMain();
        self->flash(QStringLiteral("The highlight moved · copied instead, paste it in"));
    });
}

void TranslateModel::flash(const QString& message) { note_.show(message); }

QList<Capture> TranslateModel::entries() const {
    QList<Capture> out;
    for (const Capture& c : store_.captures()) {
        if (c.mode != u"translate") continue;
        out << c;
        if (out.size() == mostRows) break;
    }
    return out;
}

// Counts beyond the 100 rows that entries() stops at.
int TranslateModel::archiveCount() const {
    int n = 0;
    for (const Capture& c : store_.captures())
        if (c.mode == u"translate") ++n;
    return n;
}

// Translates the original text into the languages picked now, which may differ from the one the
// capture was made in. With the application forgotten, new entries are filed under the program's
// own name, and a language already kept within the repeat window adds none.
void TranslateModel::translateAgain(const Capture& capture) {
    input_ = capture.raw;
    fromApp_.reset();
    source_.clear();
    fieldRange_.reset();
    fieldPart_.clear();
    emit changed();
    run(capture.raw);
}
