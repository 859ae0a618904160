/*
 * Shows either the list page or one meeting's page in a stacked layout, and keeps both in step
 * with the store and the recorder. `open_` says which meeting is wanted and showFace() makes the
 * stack match it, so clicks, links from the ask box, imports and navigation requests all go
 * through setOpen(). Store changes run refreshList(), or mark the list stale while a meeting's
 * page covers it; controller changes run refreshCard(), which also starts and stops the one-second
 * clock. Rows are reused from one refresh to the next and are rebuilt only for meetings that are
 * new.
 */
#include "meetings/ui/MeetingsPane.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStackedLayout>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "core/AppNotices.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "look/Card.h"
#include "look/Dot.h"
#include "look/PageBits.h"
#include "look/SmallSwitch.h"
#include "look/Symbol.h"
#include "look/Theme.h"
#include "meetings/CallWatch.h"
#include "meetings/MeetingController.h"
#include "meetings/MeetingExport.h"
#include "meetings/MeetingStore.h"
#include "meetings/ui/AskMeetingsBox.h"
#include "meetings/ui/MeetingBits.h"
#include "meetings/ui/MeetingDetail.h"
#include "nav/ShotsNav.h"

using PageBits::label;
using PageBits::Tone;

namespace {

// The switch writes this key; the position it starts in comes from CallWatch::on().
const QString autoDetectKey = QStringLiteral("autoDetectMeetings");

// The warning box under the take-notes card: the pale warning fill, rounded.
class WarnBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Fills the box's own rectangle. The text and buttons are child widgets, painted after it and
    // so on top.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::warn().resolve());
        p.drawRoundedRect(QRectF(rect()), 10, 10);
    }
};

// A filled circle: the recording mark.

// The sound server's own settings, where a microphone is chosen and allowed; the desktop has no privacy
// pane for recording.
void openSoundSettings() {
    // Tried in order: a program that is not installed, or that fails to start, gives way to the
    // next. Started detached, the program keeps running after this one quits.
    for (const QString& program : {QStringLiteral("pavucontrol"), QStringLiteral("gnome-control-center")}) {
        const QString path = QStandardPaths::findExecutable(program);
        if (path.isEmpty()) continue;
        // Only gnome-control-center takes the name of a panel to open at; pavucontrol is started
        // without arguments.
        const QStringList args =
            program == QLatin1String("gnome-control-center") ? QStringList{QStringLiteral("sound")} : QStringList{};
        if (QProcess::startDetached(path, args)) return;
    }
    slog(QStringLiteral("meetings: no sound settings program to open"));
}

}  // namespace

// ---- MeetingRow

namespace {
// Used both when a row is made and when it is updated, so a meeting still without a summary
// compares equal and its label is left alone.
QString summaryText(const Meeting& m) { return m.summary.isEmpty() ? QStringLiteral("No summary yet") : m.summary; }
}  // namespace

MeetingRow::MeetingRow(const Meeting& meeting, QWidget* parent) : QWidget(parent), id_(meeting.id) {
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 13, 16, 13);
    row->setSpacing(14);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    // Made with their texts: a label laid out empty would keep an empty label's height.
    title_ = label(meeting.title, 14, QFont::DemiBold, Tone::primary, false, this);
    texts->addWidget(title_);
    summary_ = label(summaryText(meeting), 13, QFont::Normal, Tone::secondary, true, this);
    // Caps the summary at two lines of its own font: with a line spacing of 18 pixels, at most 36
    // high.
    summary_->setMaximumHeight(summary_->fontMetrics().lineSpacing() * 2);
    texts->addWidget(summary_);
    facts_ = label(MeetingFigures::facts(meeting), 11, QFont::Normal, Tone::secondary, false, this);
    // The values behind the facts line, kept so that showMeeting() can tell whether to format it
    // again. A field that comes to matter for that text must be added to `Facts`, here and in
    // showMeeting().
    shownFacts_ = Facts{meeting.start, meeting.seconds, meeting.app, meeting.actions.size()};
    texts->addWidget(facts_);
    row->addLayout(texts, 1);
    chip_ = new StatusChip(meeting.status, this);
    shownStatus_ = meeting.status;
    row->addWidget(chip_, 0, Qt::AlignTop);
    // Lets clicks on the labels and the chip fall through to the row. It must come after they are
    // made, because findChildren sees only the widgets that exist by then.
    for (QWidget* w : findChildren<QWidget*>()) w->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Brings the row up to date by writing only what differs, which spares the untouched labels a new
// layout. `id_` is not changed, so the meeting passed must be the one the row was made for.
void MeetingRow::showMeeting(const Meeting& m) {
    if (title_->text() != m.title) title_->setText(m.title);
    if (const QString summary = summaryText(m); summary_->text() != summary) summary_->setText(summary);
    const Facts facts{m.start, m.seconds, m.app, m.actions.size()};
    if (shownFacts_ != facts) {
        shownFacts_ = facts;
        facts_->setText(MeetingFigures::facts(m));
    }
    if (shownStatus_ != m.status) {
        shownStatus_ = m.status;
        chip_->setStatus(m.status);
    }
}

QString MeetingRow::title() const { return title_->text(); }
QString MeetingRow::summary() const { return summary_->text(); }
QString MeetingRow::facts() const { return facts_->text(); }
QString MeetingRow::chip() const { return chip_->text(); }

// A click counts on release and only inside the row, so pressing and then dragging off it cancels.
void MeetingRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

// ---- MeetingsPane

MeetingsPane::MeetingsPane(QWidget* parent)
    : MeetingsPane(MeetingStore::shared(), MeetingController::shared(), parent) {}

// The whole list page is built once, here, and later refreshes only show, hide or fill its parts.
// The file chooser starts as the real dialog but is a replaceable function.
MeetingsPane::MeetingsPane(MeetingStore& store, MeetingController& controller, QWidget* parent)
    : QWidget(parent), store_(store), ctl_(controller), chooser_(&MeetingsPane::chooseRecordings) {
    stack_ = new QStackedLayout(this);
    auto* page = new QWidget;
    QVBoxLayout* column = PageBits::column(page, QMargins(36, 40, 36, 36), 18);
    QLabel* heading = PageBits::title(QStringLiteral("Meetings"), 32, page);
    heading->setContentsMargins(0, 8, 0, 0);
    column->addWidget(heading);
    column->addWidget(label(QStringLiteral("Notes from Teams, Zoom, Google Meet and other calls on your computer, or "
                                           "a meeting in the room. Transcribed and summarised on this computer; "
                                           "nothing goes online."),
                            13, QFont::Normal, Tone::secondary, true, page));

    // The take-notes card: its idle face, its recording face and the warning box under either.
    auto* card = new QWidget;
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(14);

    // This face and the recording one below share the card; refreshCard() shows exactly one of
    // them.
    idle_ = new QWidget;
    auto* idleColumn = new QVBoxLayout(idle_);
    idleColumn->setContentsMargins(0, 0, 0, 0);
    idleColumn->setSpacing(14);
    auto* idleTop = new QHBoxLayout;
    idleTop->setSpacing(16);
    auto* idleTexts = new QVBoxLayout;
    idleTexts->setSpacing(4);
    idleTexts->addWidget(label(QStringLiteral("Take meeting notes"), 15, QFont::DemiBold));
    idleTexts->addWidget(
        label(QStringLiteral("Captures you and everyone on the call, then writes a summary, decisions and actions."),
              13, QFont::Normal, Tone::secondary, true));
    idleTop->addLayout(idleTexts, 1);
    start_ = MeetingFigures::filledButton(QStringLiteral("media-record-symbolic"), QStringLiteral("Start"),
                                          Theme::accent().resolve());
    connect(start_, &QPushButton::clicked, this, [this] { ctl_.start(QString()); });
    idleTop->addWidget(start_);
    idleColumn->addLayout(idleTop);
    auto* switchRow = new QHBoxLayout;
    switchRow->setSpacing(8);
    // The switch gets its position in the constructor, before toggled is connected, so opening the
    // pane does not write the setting.
    auto* toggle = new SmallSwitch(CallWatch::on());
    toggle->setAccessibleName(
        QStringLiteral("Offer to take notes when a Teams, Zoom, Google Meet, Webex or Slack call starts"));
    autoDetect_ = toggle;
    connect(toggle, &QAbstractButton::toggled, this, [](bool on) { Settings::shared().set(autoDetectKey, on); });
    switchRow->addWidget(toggle);
    switchRow->addWidget(
        label(QStringLiteral("Offer to take notes when a Teams, Zoom, Google Meet, Webex or Slack call starts"), 13,
              QFont::Normal, Tone::primary, true));
    switchRow->addStretch(1);
    idleColumn->addLayout(switchRow);
    cardColumn->addWidget(idle_);

    recording_ = new QWidget;
    auto* recColumn = new QVBoxLayout(recording_);
    recColumn->setContentsMargins(0, 0, 0, 0);
    recColumn->setSpacing(14);
    auto* recTop = new QHBoxLayout;
    recTop->setSpacing(14);
    recTop->addWidget(colourDot(MeetingFigures::red(), 12));
    clock_ = label(QString(), 16, QFont::DemiBold);
    // Digits of equal width, so the clock does not jiggle as it counts.
    QFont digits = clock_->font();
    digits.setFamilies({QStringLiteral("monospace")});
    digits.setStyleHint(QFont::Monospace);
    clock_->setFont(digits);
    recTop->addWidget(clock_, 1);
    stop_ = MeetingFigures::filledButton(QStringLiteral("media-playback-stop-symbolic"),
                                         QStringLiteral("Stop and write notes"), MeetingFigures::red());
    connect(stop_, &QPushButton::clicked, this, [this] { ctl_.stop(); });
    recTop->addWidget(stop_);
    recColumn->addLayout(recTop);
    auto* levels = new QHBoxLayout;
    levels->setSpacing(18);
    meBar_ = new LevelBar(QStringLiteral("You"));
    themBar_ = new LevelBar(QStringLiteral("Them"));
    levels->addWidget(meBar_);
    levels->addWidget(themBar_);
    recColumn->addLayout(levels);
    recColumn->addWidget(
        label(QStringLiteral("Let people know you're taking notes. It stops by itself after 3 minutes of silence."), 12,
              QFont::Normal, Tone::secondary, true));
    cardColumn->addWidget(recording_);

    // Hidden unless the controller reports an error, whether or not it is recording.
    warning_ = new WarnBox;
    auto* warnRow = new QHBoxLayout(warning_);
    warnRow->setContentsMargins(12, 12, 12, 12);
    warningText_ = label(QString(), 12, QFont::Normal, Tone::primary, true);
    warnRow->addWidget(warningText_, 1);
    auto* settings = new QPushButton(QStringLiteral("Open Settings"));
    connect(settings, &QPushButton::clicked, this, [] { openSoundSettings(); });
    warnRow->addWidget(settings);
    auto* restart = new QPushButton(QStringLiteral("Restart Parlune"));
    // Only announces the wish to restart; the restart itself is left to whoever listens to this
    // signal.
    connect(restart, &QPushButton::clicked, this, [] { emit AppNotices::shared().parluneRestart(); });
    warnRow->addWidget(restart);
    cardColumn->addWidget(warning_);
    column->addWidget(PageBits::card(card, 20, page));

    // The ask box holds this callback, so it guards the pane with a weak pointer. Here the box is
    // given no meeting of its own, and a result carries both the meeting to open and, if there is
    // one, the transcript line to go to.
    QPointer<MeetingsPane> self(this);
    ask_ = new AskMeetingsBox(store_, std::nullopt, [self](const QUuid& meeting, const std::optional<QUuid>& segment) {
        if (self) self->setOpen(meeting, segment);
    });
    column->addWidget(Card::wrap(ask_, page));

    auto* importRow = new QHBoxLayout;
    importRow->setSpacing(10);
    auto* import = new QPushButton(Symbol::icon(QStringLiteral("document-open-symbolic")),
                                   QStringLiteral("Import a recording\u2026"));
    connect(import, &QPushButton::clicked, this, &MeetingsPane::importRecording);
    importRow->addWidget(import);
    importRow->addWidget(label(QStringLiteral("Voice memos, phone calls, dictaphone files (m4a, mp3, wav). Transcribed "
                                              "and summarised on this computer."),
                               12, QFont::Normal, Tone::secondary, true),
                         1);
    column->addLayout(importRow);

    auto* list = new QWidget;
    listLayout_ = new QVBoxLayout(list);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(0);
    // Of this card and the "No meetings yet" card below, refreshList() shows one at a time.
    listCard_ = Card::wrap(list, page);
    column->addWidget(listCard_);

    auto* emptyInner = new QWidget;
    auto* emptyColumn = new QVBoxLayout(emptyInner);
    emptyColumn->setContentsMargins(32, 32, 32, 32);
    emptyColumn->setSpacing(8);
    auto* people = new QLabel;
    people->setPixmap(Symbol::icon(QStringLiteral("system-users-symbolic")).pixmap(26, 26));
    people->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(people);
    for (QLabel* l : {label(QStringLiteral("No meetings yet"), 15, QFont::DemiBold),
                      label(QStringLiteral("Start notes above, or say yes when Parlune spots a call."), 13,
                            QFont::Normal, Tone::secondary, true)}) {
        l->setAlignment(Qt::AlignCenter);
        emptyColumn->addWidget(l);
    }
    empty_ = Card::wrap(emptyInner, page);
    column->addWidget(empty_);
    column->addStretch(1);

    listPage_ = PageBits::scrolling(page);
    stack_->addWidget(listPage_);

    // When the open meeting is the one deleted, the store no longer finds it: the list is
    // refreshed at once and showFace() then closes the page. When it is still there, only the
    // stale mark is set and showFace() leaves the page as it is.
    connect(&store_, &MeetingStore::changed, this, [this] {
        // While a meeting's page covers the list, the list catches up when it shows again.
        if (detail_ && store_.get(detail_->id()))
            listStale_ = true;
        else
            refreshList();
        showFace();
    });
    connect(&ctl_, &MeetingController::changed, this, &MeetingsPane::refreshCard);
    // A request that arrives while the pane is hidden is left waiting in ShotsNav, and showEvent()
    // picks it up.
    connect(&ShotsNav::shared(), &ShotsNav::openMeetingChanged, this, [this] {
        if (isVisible()) takeNav();
    });
    // The first fill. Both calls write to widgets made above, so they must stay at the end.
    refreshCard();
    refreshList();
}

// Ends the clock's repeating timer with the pane; its callback also holds a weak pointer to it.
MeetingsPane::~MeetingsPane() { tick_.cancel(); }

void MeetingsPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    takeNav();
}

void MeetingsPane::takeNav() {
    const std::optional<QUuid> wanted = ShotsNav::shared().openMeeting();
    if (!wanted) return;
    // Cleared before the page opens, so one request opens one page. If clearing it signals a
    // change, the nested call finds nothing wanted and returns.
    ShotsNav::shared().setOpenMeeting(std::nullopt);
    setOpen(wanted, std::nullopt);
}

// Both values are stored before showFace() runs, since it hands `focus_` to the page it creates.
// None for the id goes back to the list.
void MeetingsPane::setOpen(std::optional<QUuid> id, std::optional<QUuid> focus) {
    open_ = id;
    focus_ = focus;
    showFace();
}

// Makes the stack match `open_`. Calling it again with nothing changed does no harm, which is why
// the store handler can run it on every change.
void MeetingsPane::showFace() {
    const bool found = open_ && store_.get(*open_);
    if (!found) {
        // An id no longer in the store shows the list, and stays in `open_` until the next change.
        if (detail_) {
            // Taking the page out of the layout does not delete it. Deletion waits for the event
            // loop because this can run from the page's own back button, whose click is still
            // being handled.
            stack_->removeWidget(detail_);
            detail_->hide();
            detail_->deleteLater();
            detail_ = nullptr;
        }
        // Catches up on the changes that came while the page covered the list, before the list is
        // seen.
        if (listStale_) refreshList();
        stack_->setCurrentWidget(listPage_);
        return;
    }
    // The right page is already up, and it follows the store by itself; rebuilding it would lose
    // the scroll position and any half-typed text.
    if (detail_ && detail_->id() == *open_) return;
    if (detail_) {
        stack_->removeWidget(detail_);
        detail_->hide();
        detail_->deleteLater();
    }
    // The back action can hold a plain `this` because the page is the pane's child and does not
    // outlive it.
    detail_ = new MeetingDetail(
        store_, ctl_, *open_, focus_, [this] { setOpen(std::nullopt, std::nullopt); }, this);
    stack_->addWidget(detail_);
    stack_->setCurrentWidget(detail_);
}

void MeetingsPane::refreshCard() {
    const bool recording = ctl_.isRecording();
    idle_->setVisible(!recording);
    recording_->setVisible(recording);
    meBar_->setLevel(ctl_.meLevel());
    themBar_->setLevel(ctl_.themLevel());
    const std::optional<QString> error = ctl_.error();
    warning_->setVisible(error.has_value());
    warningText_->setText(error.value_or(QString()));
    // The controller signals again and again during a recording, so the timer is started only when
    // none is running; otherwise each signal would add another.
    if (recording && !tick_) {
        QPointer<MeetingsPane> self(this);
        tick_ = Clock::shared().every(1, [self] {
            if (self) self->refreshClock();
        });
    } else if (!recording) {
        tick_.cancel();
    }
    // Writes the time straight away, so the clock is not blank for its first second.
    refreshClock();
}

void MeetingsPane::refreshClock() {
    if (!ctl_.isRecording()) return;
    // A system clock set back during the recording would give a negative time, so it is held at 0.
    // Dividing by 1000.0 keeps the fraction: 65400 ms becomes 65.4 s.
    const double seconds = std::max<qint64>(0, ctl_.started().msecsTo(Clock::shared().now())) / 1000.0;
    clock_->setText(QStringLiteral("Taking notes \u00b7 ") + MeetingNotes::clock(seconds));
}

void MeetingsPane::refreshList() {
    listStale_ = false;
    const QList<Meeting> meetings = store_.meetings();
    // True when the rows already match the store one for one. Different sizes settle it without
    // comparing; rows B, A against a store of A, B fail at the first. Two empty lists match, which
    // is how the first fill of an empty store shows the empty card.
    bool sameOrder = meetings.size() == rows_.size();
    for (qsizetype i = 0; sameOrder && i < meetings.size(); ++i) sameOrder = rows_[i]->id() == meetings[i].id;
    if (sameOrder) {
        // The usual change, one meeting's title or status: only labels that differ are written.
        for (qsizetype i = 0; i < meetings.size(); ++i) rows_[i]->showMeeting(meetings[i]);
        listCard_->setVisible(!meetings.isEmpty());
        empty_->setVisible(meetings.isEmpty());
        return;
    }
    // Meetings came or went: rows are kept for those still there and laid out again in the store's order.
    QHash<QUuid, MeetingRow*> kept;
    // Filed by id so each meeting can find its old row. Emptying the layout next deletes only the
    // layout's items; the row and rule widgets live on.
    for (MeetingRow* row : rows_) kept.insert(row->id(), row);
    while (QLayoutItem* item = listLayout_->takeAt(0)) delete item;
    QList<MeetingRow*> rows;
    for (const Meeting& m : meetings) {
        // Taking the row out of `kept` means that what remains there after the loop belongs to
        // meetings no longer in the store.
        MeetingRow* row = kept.take(m.id);
        if (row) {
            row->showMeeting(m);
        } else {
            row = new MeetingRow(m);
            // Copied for the click handler, which runs long after `m` has gone.
            const QUuid id = m.id;
            connect(row, &MeetingRow::clicked, this, [this, id] { setOpen(id, focus_); });
        }
        rows << row;
    }
    // Hidden now so they do not linger over the new layout, and deleted later in case a row's own
    // click led here.
    for (MeetingRow* gone : kept) {
        gone->hide();
        gone->deleteLater();
    }
    while (rules_.size() < std::max<qsizetype>(0, rows.size() - 1)) rules_ << PageBits::rule();
    // There is one rule between each two rows: 3 rows need 2, while 1 or 0 rows need none. The
    // sizes are signed, so the -1 for an empty list is caught by the maximum with 0.
    while (rules_.size() > std::max<qsizetype>(0, rows.size() - 1)) {
        QWidget* rule = rules_.takeLast();
        rule->hide();
        rule->deleteLater();
    }
    // Three rows go in as row 0, rule 0, row 1, rule 1, row 2. Adding them to the layout also
    // gives new rows their parent.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i > 0) listLayout_->addWidget(rules_[i - 1]);
        listLayout_->addWidget(rows[i]);
    }
    rows_ = rows;
    dividers_ = int(rules_.size());
    listCard_->setVisible(!meetings.isEmpty());
    empty_->setVisible(meetings.isEmpty());
}

// Asks for the card's own hidden state; isVisible() would also be false whenever the pane itself
// is not on screen.
bool MeetingsPane::emptyShown() const { return !empty_->isHidden(); }

QString MeetingsPane::clockText() const { return clock_->text(); }

QString MeetingsPane::warningText() const { return warningText_->text(); }

QStringList MeetingsPane::chooseRecordings(QWidget* parent) {
    // The caption carries the panel's message: the file dialog has no line of its own for one.
    return QFileDialog::getOpenFileNames(
        parent, QStringLiteral("Choose recordings to transcribe."), QString(),
        QStringLiteral("Audio (*.m4a *.mp4 *.mp3 *.wav *.aif *.aiff *.aac *.caf *.ogg *.oga *.opus *.flac *.webm)"));
}

// No chooser counts as no files, and so does a cancelled dialog, which returns an empty list.
void MeetingsPane::importRecording() {
    const QStringList paths = chooser_ ? chooser_(this) : QStringList();
    importFiles(paths);
}

// Every path is tried, and one that gives no id is passed over. The last that succeeded is opened:
// if the first two of three work and the third fails, the second opens. With no success the view
// stays where it is.
void MeetingsPane::importFiles(const QStringList& paths) {
    std::optional<QUuid> last;
    for (const QString& path : paths)
        if (const std::optional<QUuid> id = ctl_.importRecording(path)) last = id;
    if (last) setOpen(last, focus_);
}
