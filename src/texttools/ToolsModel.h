#pragma once
// The state and the work behind the Proofread & Crux page: the editor's text, the results on show, the
// Massage picks, the runs and the delayed re-massage, and the short status note. It is one shared object
// that outlives every page built on it, so a run that finishes after its page closed lands here (and in
// the archive) and the next page shows it. Event loop only.
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <optional>

#include "cleanup/CruxNotes.h"
#include "cleanup/Tone.h"
#include "core/Clock.h"
#include "texttools/ArchiveText.h"
#include "texttools/FlashNote.h"
#include "texttools/ToolMode.h"
#include "texttools/ToolPasses.h"

class CaptureStore;
struct Capture;

class ToolsModel : public QObject {
    Q_OBJECT
public:
    static ToolsModel& shared();
    ToolsModel(CaptureStore& store, ToolPasses passes, QObject* parent = nullptr);

    // The stored `toolMode`, read as the page reads it.
    ToolMode mode() const;
    // Stores the mode (a mode card's click); ignored while busy.
    void setMode(ToolMode mode);

    const QString& input() const { return input_; }
    void setInput(const QString& text);
    const std::optional<QString>& proofed() const { return proofed_; }
    int fixes() const { return fixes_; }
    const std::optional<CruxNotes>& crux() const { return crux_; }
    bool busy() const { return busy_; }
    const std::optional<QString>& note() const { return note_.text(); }
    // Why the last run could not start, in words, while no language model is there to run it; none once
    // a run could start.
    const std::optional<QString>& missing() const { return missing_; }
    // "Proofreading needs a language model on this computer, …": `doing` names the work.
    static QString needsEngine(const QString& doing);
    const QString& search() const { return search_; }
    void setSearch(const QString& text);
    const std::optional<QUuid>& openID() const { return openID_; }
    // Opens the row, or closes it when it is the open one.
    void toggleOpen(const QUuid& id);
    const QList<Tone>& blend() const { return blend_; }
    const std::optional<QString>& proofBase() const { return proofBase_; }
    const std::optional<QString>& massagedAs() const { return massagedAs_; }
    bool remassagePending() const { return remassage_.active(); }

    // The run button's rule: not busy and some text that is not only white space.
    bool canRun() const;
    // The run button's label for the current mode and picks.
    QString runLabel() const;
    void run();
    // A chip click: toggles the tone in its dial, then schedules the re-massage.
    void toggle(Tone tone);
    // The dials' "Clear": no picks, nothing re-massaged.
    void clearBlend();
    void redoMassage();
    // Shows `message` in the work card for 2 s.
    void flash(const QString& message);

    // The work card's buttons. `clipboard` is the clipboard's plain text, none when it holds none.
    void paste(const std::optional<QString>& clipboard);
    void clear();
    void useThis();
    // Hands the text on show to the Translate page.
    void translateShown();
    // A row's "Load the original".
    void loadBack(const Capture& capture);

    // Takes a crux handed over from outside the page, once.
    void takeCrux();
    // The result a debugging run asks for through SNAP_PROOFED.
    void showProofed(const QString& text);

    // The label of the proofread result: "3 fixes", "All clear: nothing to fix", with the blend's name.
    QString resultLabel() const;
    // The archive's rows for the current mode and search, newest first, at most 200; and how many
    // captures of the mode there are in all.
    QList<Capture> entries() const;
    int archiveCount() const;
    // The line shown when `entries` is empty.
    QString emptyLine() const;
    // The archive rows' fix counts, kept while their texts stay the same.
    FixCounts& fixCounts() { return fixCounts_; }

    static constexpr int mostRows = 200;
    static constexpr double remassageDelay = 0.7;

signals:
    void changed();

private:
    // Whether a model is there for `doing`; sets or clears `missing`.
    bool engineThere(const QString& doing);
    void finishProofread(const QString& text, const QList<Tone>& picks, const QString& proofread,
                         const std::optional<QString>& massaged);
    void keep(const QString& raw, const QString& text, const QString& mode);

    CaptureStore& store_;
    ToolPasses passes_;
    std::optional<QString> missing_;
    QString input_;
    std::optional<QString> proofed_;
    int fixes_ = 0;
    std::optional<CruxNotes> crux_;
    bool busy_ = false;
    FlashNote note_;
    QString search_;
    std::optional<QUuid> openID_;
    QList<Tone> blend_;
    std::optional<QString> proofBase_;
    std::optional<QString> massagedAs_;
    Timer remassage_;
    FixCounts fixCounts_;
};
