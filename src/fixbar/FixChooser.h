#pragma once
// The fix bar's one controller: the offers of possibly misheard words and the Massage dials, the close
// timer, and the watch for the user moving on. Everything that touches the text itself is done by the
// callbacks the caller hands over with each show; the bar keeps state, calls them and shows their
// outcome. Event loop only; timers run on the shared clock.
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "cleanup/Tone.h"
#include "core/Clock.h"
#include "correction/FixOffer.h"
#include "correction/InPlaceFix.h"
#include "fixbar/FixBarPanel.h"

class FixChooser : public QObject {
    Q_OBJECT
public:
    // Where the Massage row stands; `name` is the blend's display name for working and done.
    struct MassageState {
        enum class Case { working, done, ask, open, failed };
        Case which = Case::open;
        QString name;

        static MassageState working(const QString& name) { return {Case::working, name}; }
        static MassageState done(const QString& name) { return {Case::done, name}; }
        static MassageState ask() { return {Case::ask, {}}; }
        static MassageState open() { return {Case::open, {}}; }
        static MassageState failed() { return {Case::failed, {}}; }
        bool operator==(const MassageState&) const = default;
    };

    // Carries out a choice (none: keep the word) and answers the offer's new state.
    using Pick =
        std::function<void(const FixOffer&, const std::optional<QString>&, std::function<void(FixOffer::State)>)>;
    // Rewords the text in place with the blend (`again`: another version); answers whether it did.
    using Massage = std::function<void(const QList<Tone>&, bool again, std::function<void(bool)>)>;
    // Puts the original text back; answers whether it did.
    using Undo = std::function<void(std::function<void(bool)>)>;
    using PanelFactory = std::function<std::unique_ptr<FixBarPanel>(FixChooser&)>;

    struct DialRow {
        QString label;
        QList<Tone> tones;
    };
    // Tone (formal, casual), Warmth (polite … complimentary), Length (concise, direct, flourish).
    static const QList<DialRow>& dials();
    // The display name of a blend: labels joined by " + ", concise as "Shorter", flourish as "Longer".
    static QString name(const QList<Tone>& blend);

    explicit FixChooser(PanelFactory factory, QObject* parent = nullptr);
    ~FixChooser() override;

    // Opens the bar or refreshes it in place; nothing opens without offers and without `massage`.
    void show(const QList<FixOffer>& offers, Pick pick, Massage massage = nullptr, Undo undo = nullptr,
              const std::optional<QString>& title = std::nullopt, bool ask = false, const QList<Tone>& applied = {});
    // The user swapped in `option` for offer `id`, or kept the word (none).
    void choose(const QUuid& id, const std::optional<QString>& option);
    void toggle(Tone tone);
    void run(bool again);
    void undoMassage();
    // "Massage this" on an asking bar: the dials open and the close timer restarts.
    void openDials();
    void watchConversation();
    void moveOn(const QString& reason);
    void closeAll();
    void hide();
    void layout();
    void armTimeout();
    void setHovering(bool over);

    // The state the view draws.
    const QList<FixOffer>& offers() const { return offers_; }
    bool hovering() const { return hovering_; }
    int flashes() const { return flashes_; }
    const std::optional<MassageState>& massage() const { return massage_; }
    const std::optional<QString>& massageTitle() const { return massageTitle_; }
    const QList<Tone>& blend() const { return blend_; }
    // Whether a swap or keep is being carried out (the other rows wait for it).
    bool picking() const;

    // Set by the caller before each show.
    std::function<std::optional<bool>()> stillThere;
    qint64 targetPID = 0;

    FixBarPanel* panel() const { return panel_.get(); }
    bool showing() const { return panel_ && panel_->visible(); }

signals:
    // The state the view draws changed.
    void changed();
    // Each show: the view pulses the outline.
    void flashed();

private:
    void finishIfDone();
    void startPick(const QUuid& id, const std::optional<QString>& option);
    void pickNext();
    void setOffer(const QUuid& id, const FixOffer::State& state);
    bool anyWorking() const;
    bool massageWorking() const;
    void onInput(const InPlaceFix::OutsideInput& input);
    void scheduleCheck(const QString& reason);
    void closeOnClick();
    void watchApps();
    Timer later(double seconds, std::function<void(FixChooser&)> fn);

    PanelFactory factory_;
    std::unique_ptr<FixBarPanel> panel_;
    QList<FixOffer> offers_;
    bool hovering_ = false;
    int flashes_ = 0;
    std::optional<MassageState> massage_;
    std::optional<QString> massageTitle_;
    QList<Tone> blend_;
    Pick onPick_;
    Massage onMassage_;
    Undo onUndo_;
    Timer blendWork_;
    Timer hideWork_;
    Timer checkWork_;
    Timer appWatch_;
    qint64 lastFrontPid_ = 0;
    int generation_ = 0;  // bumped by every show: a delayed hide started for an older bar does nothing
    // Choices wait here while another is being carried out, so two fixes never type at once.
    std::deque<QPair<QUuid, std::optional<QString>>> picks_;
    bool pickRunning_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
