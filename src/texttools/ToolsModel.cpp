/*
 * Drives the proofread, crux and massage work: run() reads the stored mode, checks that a model is
 * there, and hands the editor's text to the matching pass, whose answer replaces the result on
 * show and goes to the capture store. One busy flag spans a whole run, including a massage that
 * follows the proofread. The untouched proofread is remembered apart from the text on show, so
 * that changed tone picks are applied to it afresh after a short delay. State changes are
 * announced through one signal, changed(), and the archive rows are filtered from the store on
 * demand.
 */
#include "texttools/ToolsModel.h"

#include <QTimeZone>

#include "cleanup/ModelGate.h"
#include "cleanup/ProofreadPass.h"
#include "core/CaptureStore.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "core/WordStore.h"
#include "nav/ShotsNav.h"
#include "text/Characters.h"
#include "text/UnicodeText.h"
#include "fixbar/FixChooser.h"
#include "texttools/ArchiveText.h"
#include "texttools/CruxText.h"

namespace {

const QString modeKey = QStringLiteral("toolMode");
constexpr int proofreadLimit = 12000;

// The search as the archive uses it: blanks and tabs gone from both ends (line breaks stay), lower case.
QString searchKey(const QString& search) {
    // For "  Foo\t" start stops at 2 and end at 5, so the key is "foo". A search of blanks alone
    // gives an empty key, which entries() treats as no filter.
    qsizetype start = 0, end = search.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(search[start])) ++start;
    while (end > start && blank(search[end - 1])) --end;
    return search.mid(start, end - start).toLower();
}

// The mode string stored with a proofread. Two picks with raw values a and b give "proofread +
// massage a+b", in the order toggle() keeps them.
QString capturedMode(const QList<Tone>& picks) {
    if (picks.isEmpty()) return QStringLiteral("proofread");
    QStringList raws;
    for (const Tone tone : picks) raws << tone.rawValue();
    return QStringLiteral("proofread + massage ") + raws.join(u'+');
}

}  // namespace

ToolsModel& ToolsModel::shared() {
    static ToolsModel* model = [] {
        // The model is built with empty passes first, because the real ones need the finished
        // object as the context their answers come back to.
        auto* m = new ToolsModel(CaptureStore::shared(), {});
        m->passes_ = ToolPasses::real(m);
        return m;
    }();
    return *model;
}

ToolsModel::ToolsModel(CaptureStore& store, ToolPasses passes, QObject* parent)
    : QObject(parent), store_(store), passes_(std::move(passes)), note_(2, [this] { emit changed(); }) {}

// Read from the settings at each call and not cached, so a mode written there directly, as
// takeCrux() does, takes effect at once.
ToolMode ToolsModel::mode() const { return ToolModes::stored(Settings::shared().string(modeKey)); }

void ToolsModel::setMode(ToolMode mode) {
    if (busy_) return;
    Settings::shared().set(modeKey, ToolModes::raw(mode));
    emit changed();
}

void ToolsModel::setInput(const QString& text) {
    // An editor that echoes back the text it was just given causes no further signal.
    if (text == input_) return;
    input_ = text;
    emit changed();
}

void ToolsModel::setSearch(const QString& text) {
    if (text == search_) return;
    search_ = text;
    emit changed();
}

void ToolsModel::toggleOpen(const QUuid& id) {
    if (openID_ == id)
        openID_.reset();
    else
        openID_ = id;
    emit changed();
}

bool ToolsModel::canRun() const { return !busy_ && !UnicodeText::isBlank(input_); }

QString ToolsModel::runLabel() const {
    if (mode() == ToolMode::crux) return QStringLiteral("Get the crux");
    return blend_.isEmpty() ? QStringLiteral("Proofread it") : QStringLiteral("Proofread & massage");
}

QString ToolsModel::needsEngine(const QString& doing) { return Cleaner::needsModel(doing); }

// A failed check leaves its explanation in missing_ until a later check succeeds. Success signals
// only when there was an explanation to remove, while failure signals each time.
bool ToolsModel::engineThere(const QString& doing) {
    if (passes_.hasEngine()) {
        if (missing_) {
            missing_.reset();
            emit changed();
        }
        return true;
    }
    missing_ = needsEngine(doing);
    slog(QStringLiteral("pane: ") + doing.toLower() + QStringLiteral(" needs a language model; none is set up"));
    emit changed();
    return false;
}

void ToolsModel::run() {
    if (!canRun()) return;
    // The text and mode are copied up front, since the editor stays editable while the pass works.
    // The capture must pair the result with the text that was sent, not with what the editor holds
    // by then.
    const QString text = input_;
    const ToolMode mode = this->mode();
    if (!engineThere(mode == ToolMode::crux ? QStringLiteral("Getting the crux") : QStringLiteral("Proofreading")))
        return;
    // Set before the pass is called, so that a pass answering on the spot finds the flag up and
    // can lower it.
    busy_ = true;
    // A re-massage still waiting would land on top of this run's result.
    remassage_.cancel();
    slog(QStringLiteral("pane: ") + ToolModes::raw(mode) + u' ' + QString::number(Characters::count(text)) +
         QStringLiteral(" chars"));
    emit changed();

    if (mode == ToolMode::crux) {
        passes_.crux(text, [this, text](std::optional<CruxNotes> notes) {
            busy_ = false;
            // A failed crux leaves the earlier result on show. A successful one drops the
            // proofread text, as finishProofread() drops the crux, so a finished run shows one
            // kind of result.
            if (!notes) {
                flash(QStringLiteral("Couldn't get the crux"));
                return;
            }
            crux_ = *notes;
            proofed_.reset();
            keep(text, CruxText::plain(*notes), QStringLiteral("crux"));
            emit changed();
        });
        return;
    }

    // Copied so that chips clicked during the run don't change which tones it massages with or is
    // filed under.
    const QList<Tone> picks = blend_;
    passes_.proofread(text, [this, text, picks](std::optional<QString> proofread) {
        if (!proofread) {
            busy_ = false;
            // The limit only picks the wording after a failure; nothing is refused beforehand. At
            // exactly 12000 characters the general message is used, from 12001 the length is
            // blamed.
            flash(Characters::count(text) > proofreadLimit ? QStringLiteral("Too long for one go")
                                                           : QStringLiteral("Couldn't proofread that"));
            return;
        }
        if (picks.isEmpty()) {
            finishProofread(text, picks, *proofread, std::nullopt);
            return;
        }
        // The run stays busy from here until finishProofread(), so no second run can start between
        // the two passes.
        const QString base = *proofread;
        passes_.massage(base, picks, WordStore::shared().vocabulary(),
                        [this, text, picks, base](std::optional<QString> massaged) {
                            finishProofread(text, picks, base, massaged);
                        });
    });
}

// Ends a run whose proofread succeeded. With no massaged text, because no tone was picked or the
// massage failed, the plain proofread is shown.
void ToolsModel::finishProofread(const QString& text, const QList<Tone>& picks, const QString& proofread,
                                 const std::optional<QString>& massaged) {
    busy_ = false;
    const QString shown = massaged ? WordStore::shared().applyFixes(*massaged) : proofread;
    proofBase_ = proofread;
    proofed_ = shown;
    crux_.reset();
    // Counted between the original and the proofread, so rewording by the massage doesn't raise
    // the number of fixes.
    fixes_ = Cleaner::changes(text, proofread);
    // The blend is named only when the massage really changed the text.
    if (!picks.isEmpty() && shown != proofread)
        massagedAs_ = FixChooser::name(picks);
    else
        massagedAs_.reset();
    keep(text, shown, capturedMode(picks));
    emit changed();
}

void ToolsModel::keep(const QString& raw, const QString& text, const QString& mode) {
    Capture capture;
    capture.id = QUuid::createUuid();
    capture.at = Clock::shared().now();
    capture.app = QStringLiteral("Parlune");
    capture.raw = raw;
    capture.text = text;
    capture.mode = mode;
    store_.add(std::move(capture));
}

void ToolsModel::toggle(Tone tone) {
    if (blend_.contains(tone)) {
        blend_.removeAll(tone);
    } else {
        // A dial holds one tone at most, so a new pick replaces its neighbour on the same dial.
        blend_.removeIf([&](Tone t) { return t.dial() == tone.dial(); });
        blend_ << tone;
    }
    // Sorting by dial makes the click order irrelevant: picking from dial 2 and then dial 0 gives
    // the same blend as the reverse.
    std::stable_sort(blend_.begin(), blend_.end(), [](Tone a, Tone b) { return int(a.dial()) < int(b.dial()); });
    emit changed();
    redoMassage();
}

void ToolsModel::clearBlend() {
    blend_.clear();
    emit changed();
}

// Works from the remembered proofread and not from the text on show, so massages don't pile up on
// each other. Each call restarts the 0.7 s wait, so a quick series of clicks costs one pass. The
// outcome is shown but not added to the archive.
void ToolsModel::redoMassage() {
    if (!proofBase_ || mode() == ToolMode::crux) return;
    remassage_.cancel();
    const QString base = *proofBase_;
    remassage_ = Clock::shared().after(remassageDelay, [this, base] {
        // The picks are read when the timer fires, so the latest blend counts.
        const QList<Tone> picks = blend_;
        // With no picks left the plain proofread comes back, which needs no model and so comes
        // before the engine check.
        if (picks.isEmpty()) {
            proofed_ = base;
            massagedAs_.reset();
            emit changed();
            return;
        }
        if (!engineThere(QStringLiteral("Massaging"))) return;
        busy_ = true;
        emit changed();
        passes_.massage(base, picks, WordStore::shared().vocabulary(), [this, picks](std::optional<QString> answer) {
            busy_ = false;
            if (!answer) {
                flash(QStringLiteral("Couldn't massage that"));
                return;
            }
            proofed_ = WordStore::shared().applyFixes(*answer);
            massagedAs_ = FixChooser::name(picks);
            emit changed();
        });
    });
}

void ToolsModel::flash(const QString& message) { note_.show(message); }

void ToolsModel::paste(const std::optional<QString>& clipboard) {
    if (busy_) return;
    if (!clipboard) {
        flash(QStringLiteral("Nothing to paste"));
        return;
    }
    input_ = *clipboard;
    emit changed();
}

void ToolsModel::clear() {
    if (busy_) return;
    input_.clear();
    proofed_.reset();
    // Without a remembered proofread, later chip clicks schedule nothing.
    proofBase_.reset();
    massagedAs_.reset();
    crux_.reset();
    emit changed();
}

void ToolsModel::useThis() {
    if (!proofed_) return;
    input_ = *proofed_;
    proofed_.reset();
    emit changed();
}

void ToolsModel::translateShown() {
    if (!proofed_) return;
    // The request is left before the page is switched, so it is there when the Translate page
    // looks. It names no application, so no put-back into one is offered.
    ShotsNav::shared().setTranslate(TranslateRequest{*proofed_, std::nullopt});
    ShotsNav::go(Pane::translate);
}

void ToolsModel::loadBack(const Capture& capture) {
    input_ = ArchiveText::original(capture.raw);
    proofed_.reset();
    crux_.reset();
    flash(QStringLiteral("Loaded"));
}

void ToolsModel::takeCrux() {
    ShotsNav& nav = ShotsNav::shared();
    if (!nav.crux()) return;
    // Copied before the slot is emptied. Emptying it makes a second call do nothing.
    const ShotsNav::Crux handed = *nav.crux();
    nav.setCrux(std::nullopt);
    Settings::shared().set(modeKey, QStringLiteral("crux"));
    input_ = handed.text;
    proofed_.reset();
    crux_ = handed.notes;
    emit changed();
}

void ToolsModel::showProofed(const QString& text) {
    Settings::shared().set(modeKey, QStringLiteral("proofread"));
    proofed_ = text;
    emit changed();
}

// With 1 fix and no blend this reads "1 fix"; with 3 fixes and a blend named X, "3 fixes ·
// massaged: X".
QString ToolsModel::resultLabel() const {
    QString label = fixes_ > 0
                        ? QString::number(fixes_) + (fixes_ == 1 ? QStringLiteral(" fix") : QStringLiteral(" fixes"))
                        : QStringLiteral("All clear: nothing to fix");
    if (massagedAs_) label += QStringLiteral(" · massaged: ") + *massagedAs_;
    return label;
}

QList<Capture> ToolsModel::entries() const {
    const QString mode = ToolModes::raw(this->mode());
    const QString key = searchKey(search_);
    QList<Capture> out;
    for (const Capture& c : store_.captures()) {
        if (c.mode != mode) continue;
        // A row stays when either its original or its result contains the key, ignoring case.
        if (!key.isEmpty() && !c.raw.toLower().contains(key) && !c.text.toLower().contains(key)) continue;
        out << c;
        if (out.size() == mostRows) break;
    }
    return out;
}

// Ignores the search and the row limit: with 250 captures of the mode entries() stops at 200 while
// this returns 250.
int ToolsModel::archiveCount() const {
    const QString mode = ToolModes::raw(this->mode());
    int n = 0;
    for (const Capture& c : store_.captures())
        if (c.mode == mode) ++n;
    return n;
}

QString ToolsModel::emptyLine() const {
    if (!search_.isEmpty()) return QStringLiteral("Nothing matches “") + search_ + QStringLiteral("”.");
    const ToolMode mode = this->mode();
    QString reach = ToolModes::shortcut(mode);
    // A tool without a shortcut is reached from the pill.
    if (reach.isEmpty()) reach = ToolModes::name(mode) + QStringLiteral(" on the pill");
    return QStringLiteral("Everything you ") +
           (mode == ToolMode::crux ? QStringLiteral("get the crux of") : QStringLiteral("proofread")) +
           QStringLiteral(" is kept here, on this computer: from this page and from ") + reach +
           QStringLiteral(" in any app.");
}
