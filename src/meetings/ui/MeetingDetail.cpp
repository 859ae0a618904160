/*
 * Shows one meeting as a scrolling page and lets the user edit, replay, retry, stop or delete it.
 * The page keeps the meeting's id, not the meeting: build() makes the widgets once, and refresh()
 * reads the meeting afresh at every change of the store and fills them in. The summary and the
 * transcript remember what they last showed and are rebuilt only when that differs. A jump to a
 * transcript line, from the Ask box or from the focus given at construction, opens the transcript,
 * waits for its layout, then scrolls, lights the line and plays it. Delayed steps go through
 * later(), whose timers end with the page.
 */
#include "meetings/ui/MeetingDetail.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "cleanup/ModelGate.h"
#include "look/Card.h"
#include "look/PageBits.h"
#include "look/Symbol.h"
#include "look/TextLook.h"
#include "look/Theme.h"
#include "meetings/MeetingController.h"
#include "meetings/MeetingExport.h"
#include "meetings/MeetingStore.h"
#include "meetings/ui/AskMeetingsBox.h"
#include "meetings/ui/MeetingBits.h"
#include "meetings/ui/MeetingExportCard.h"
#include "meetings/ui/TrackPlayer.h"

using PageBits::label;
using PageBits::Tone;

namespace {

// These four are all in seconds.
constexpr double focusDelay = 0.15;  // after the page comes on screen
constexpr double scrollDelay = 0.2;  // after the transcript opens, so its rows are laid out
// Counted from the moment the line is lit, not from the jump.
constexpr double litFor = 6;
constexpr double playLead = 0.3;  // a line plays from a little before it

// Takes off spaces and tabs only, where QString::trimmed() would take every kind of white space.
// For "  Sam " the ends move to 2 and 5 and "Sam" is left; for text that is all blanks they meet
// and the result is empty.
QString trimmedBlanks(const QString& text) {
    qsizetype from = 0, to = text.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (from < to && blank(text[from])) ++from;
    while (to > from && blank(text[to - 1])) --to;
    return text.mid(from, to - from);
}

// A card of the page: the heading in capitals over the content.
QWidget* section(const QString& heading, QWidget* content, QWidget* parent) {
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    QLabel* head = label(heading.toUpper(), 11, QFont::DemiBold, Tone::secondary, false, inner);
    head->setFont(TextLook::caps(11, QFont::DemiBold));
    column->addWidget(head);
    column->addWidget(content);
    return PageBits::card(inner, 16, parent);
}

// Hands back the same label, so the call can be wrapped around label() in place.
QLabel* selectable(QLabel* l) {
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// Empties a layout and those nested in it, but keeps the layout itself for refilling. takeAt()
// passes ownership of the item to the caller, hence the delete.
void clear(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // deleteLater() keeps the widget alive until the event loop runs again, so it is
            // hidden now, or it would stay on screen beside its replacement.
            w->hide();
            w->deleteLater();
        }
        // Has to come before the delete: for a nested layout, `item` is that layout, and deleting
        // a layout does not delete the widgets it manages.
        if (QLayout* inner = item->layout()) clear(inner);
        delete item;
    }
}

}  // namespace

// ---- TranscriptRow

TranscriptRow::TranscriptRow(const Segment& segment, const QString& who, QWidget* parent)
    : QWidget(parent), segment_(segment.id) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 8, 6, 8);
    row->setSpacing(12);
    // The row does not know how to play. MeetingDetail connects this button through timeButton()
    // when it builds the rows.
    time_ = new QPushButton(MeetingNotes::clock(segment.start), this);
    time_->setFlat(true);
    time_->setCursor(Qt::PointingHandCursor);
    time_->setToolTip(QStringLiteral("Play from here"));
    QFont mono = TextLook::font(11);
    // The hint picks a fixed-width font where no family called "monospace" is found, so the times
    // keep lining up.
    mono.setStyleHint(QFont::Monospace);
    mono.setFamilies({QStringLiteral("monospace")});
    time_->setFont(mono);
    time_->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; }"));
    row->addWidget(time_, 0, Qt::AlignTop);
    who_ = label(who, 11, QFont::DemiBold, Tone::primary, true, this);
    who_->setFixedWidth(72);
    // A long name wraps within its 72 and is cut after two lines, so it cannot stretch the row.
    who_->setMaximumHeight(who_->fontMetrics().lineSpacing() * 2);
    // The colour goes by the stored speaker, not by the name shown in `who`. play() makes the same
    // test to choose the track.
    TextLook::setColor(who_,
                       segment.speaker == QLatin1String("You") ? Theme::accent().resolve() : MeetingFigures::orange());
    row->addWidget(who_, 0, Qt::AlignTop);
    text_ = selectable(label(segment.text, 14, QFont::Normal, Tone::primary, true, this));
    row->addWidget(text_, 1, Qt::AlignTop);
}

void TranscriptRow::setLit(bool lit) {
    // MeetingDetail::setLit() calls this on every row, and only the rows whose state changes are
    // repainted.
    if (lit_ == lit) return;
    lit_ = lit;
    update();
}

// Paints just the background; the time, name and text are child widgets and draw themselves over
// it.
void TranscriptRow::paintEvent(QPaintEvent*) {
    if (!lit_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 204, 0, int(0.25 * 255)));
    p.drawRoundedRect(QRectF(rect()), 6, 6);
}

// ---- MeetingDetail

MeetingDetail::MeetingDetail(MeetingStore& store, MeetingController& controller, const QUuid& id,
                             std::optional<QUuid> focus, std::function<void()> back, QWidget* parent)
    : QWidget(parent), store_(store), ctl_(controller), id_(id), focus_(focus), backAction_(std::move(back)) {
    // Comes first, as everything below uses the widgets it makes.
    build();
    if (const std::optional<Meeting> m = store_.get(id_)) {
        // setText() does not send textEdited, so filling the title in from code is not written
        // back to the store.
        title_->setText(m->title);
        // refresh() never writes to this field, so it is filled here and again each time the page
        // is shown.
        people_->setText(m->them.value_or(QString()));
    }
    connect(&store_, &MeetingStore::changed, this, &MeetingDetail::refresh);
    // The controller speaks at every level it hears: only the Stop button follows it.
    connect(&ctl_, &MeetingController::changed, this, [this] { stop_->setVisible(ctl_.active() == id_); });
    refresh();
}

MeetingDetail::~MeetingDetail() {
    // The pending steps are cancelled while the members they use still exist.
    for (Timer& t : timers_) t.cancel();
    stopPlaying();
}

// Runs once, from the constructor. The order of the additions to `column` is the order down the
// page, and most texts stay empty until the first refresh().
void MeetingDetail::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    content_ = new QWidget;
    QVBoxLayout* column = PageBits::column(content_, QMargins(36, 40, 36, 36), 16);
    scroll_ = static_cast<QScrollArea*>(PageBits::scrolling(content_, this));
    // With the bar always there, the content keeps its width when the transcript opens, and the
    // text above does not wrap anew.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    outer->addWidget(scroll_);

    back_ = new QPushButton(Symbol::icon(QStringLiteral("go-previous-symbolic")), QStringLiteral("Meetings"));
    back_->setFlat(true);
    back_->setCursor(Qt::PointingHandCursor);
    connect(back_, &QPushButton::clicked, this, [this] {
        // The action may be empty, and calling an empty std::function throws.
        if (backAction_) backAction_();
    });
    column->addWidget(back_, 0, Qt::AlignLeft);

    title_ = new QLineEdit;
    title_->setFrame(false);
    title_->setPlaceholderText(QStringLiteral("Title"));
    title_->setAccessibleName(QStringLiteral("Title"));
    title_->setFont(PageBits::title(QString(), 28)->font());
    title_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    // Stored as typed, at every change: no trimming, and an empty title stays empty.
    connect(title_, &QLineEdit::textEdited, this,
            [this](const QString& text) { store_.update(id_, [text](Meeting& m) { m.title = text; }); });
    // Enter stores the title even if nothing was typed since the last change.
    connect(title_, &QLineEdit::returnPressed, this, [this] {
        const QString text = title_->text();
        store_.update(id_, [text](Meeting& m) { m.title = text; });
    });
    column->addWidget(title_);

    auto* status = new QHBoxLayout;
    status->setSpacing(10);
    date_ = label(QString(), 12, QFont::Normal, Tone::secondary, false);
    status->addWidget(date_);
    chip_ = new StatusChip;
    status->addWidget(chip_);
    status->addStretch(1);
    tryAgain_ = new QPushButton(Symbol::icon(QStringLiteral("view-refresh-symbolic")), QStringLiteral("Try again"));
    connect(tryAgain_, &QPushButton::clicked, this, [this] { ctl_.retry(id_); });
    status->addWidget(tryAgain_);
    // The meeting being recorded can be stopped from its own page, as from the list's card.
    stop_ = MeetingFigures::filledButton(QStringLiteral("media-playback-stop-symbolic"),
                                         QStringLiteral("Stop and write notes"), MeetingFigures::red());
    connect(stop_, &QPushButton::clicked, this, [this] {
        // Checked again at the click, so that this page never stops the recording of another
        // meeting.
        if (ctl_.active() == id_) ctl_.stop();
    });
    status->addWidget(stop_);
    delete_ = new QPushButton(Symbol::icon(QStringLiteral("user-trash-symbolic")), QString());
    delete_->setToolTip(QStringLiteral("Delete meeting and audio"));
    delete_->setAccessibleName(QStringLiteral("Delete meeting and audio"));
    connect(delete_, &QPushButton::clicked, this, [this] {
        // The player is let go before the meeting it plays from is removed.
        stopPlaying();
        store_.remove(id_);
        if (backAction_) backAction_();
    });
    status->addWidget(delete_);
    column->addLayout(status);

    auto* people = new QHBoxLayout;
    people->setSpacing(8);
    auto* icon = new QLabel;
    icon->setPixmap(Symbol::icon(QStringLiteral("system-users-symbolic")).pixmap(16, 16));
    people->addWidget(icon);
    peopleCaption_ = label(QString(), 12, QFont::DemiBold);
    people->addWidget(peopleCaption_);
    people_ = new QLineEdit;
    people_->setPlaceholderText(QStringLiteral("e.g. Sam, Priya"));
    people_->setAccessibleName(QStringLiteral("Who else was there"));
    people_->setMaximumWidth(280);
    // Enter only stores the names; the button beside the field also has the notes written again.
    connect(people_, &QLineEdit::returnPressed, this, &MeetingDetail::savePeople);
    // textChanged comes for typing and for setText() alike, so the button shows whenever the field
    // differs from the stored names. No stored names count as an empty field.
    connect(people_, &QLineEdit::textChanged, this, [this] {
        if (const std::optional<Meeting> m = store_.get(id_))
            rewrite_->setVisible(people_->text() != m->them.value_or(QString()));
    });
    people->addWidget(people_, 1);
    rewrite_ = new QPushButton(QStringLiteral("Save and rewrite notes"));
    QFont small = rewrite_->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    rewrite_->setFont(small);
    connect(rewrite_, &QPushButton::clicked, this, [this] {
        // The names are stored first, so that they are in place when the retry starts.
        savePeople();
        ctl_.retry(id_);
    });
    people->addWidget(rewrite_);
    people->addStretch(1);
    column->addLayout(people);

    auto* progressRow = new QWidget;
    auto* progressLayout = new QHBoxLayout(progressRow);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->setSpacing(10);
    auto* spinner = new QProgressBar;
    spinner->setRange(0, 0);  // indeterminate
    spinner->setTextVisible(false);
    spinner->setFixedSize(60, 6);
    progressLayout->addWidget(spinner);
    progressText_ = label(QString(), 13);
    progressLayout->addWidget(progressText_, 1);
    progress_ = PageBits::card(progressRow, 16);
    column->addWidget(progress_);

    // Breakdown: five figures, then the talk share.
    auto* breakdown = new QWidget;
    auto* breakdownColumn = new QVBoxLayout(breakdown);
    breakdownColumn->setContentsMargins(0, 0, 0, 0);
    breakdownColumn->setSpacing(14);
    auto* figureRow = new QHBoxLayout;
    figureRow->setSpacing(0);
    // refreshBreakdown() fills figures_ and figureNames_ by index, so this order must match its
    // `values` and `names`. It also replaces these captions with the singular or plural form.
    for (const char* name : {"minutes", "words", "key points", "decisions", "actions"}) {
        auto* figure = new QVBoxLayout;
        figure->setSpacing(2);
        QLabel* value = PageBits::title(QString(), 26);
        figures_.append(value);
        figure->addWidget(value);
        QLabel* caption = label(QString::fromLatin1(name), 11, QFont::Normal, Tone::secondary);
        figureNames_.append(caption);
        figure->addWidget(caption);
        figureRow->addLayout(figure, 1);
    }
    breakdownColumn->addLayout(figureRow);
    // The bar and its legend sit in one widget, so that refreshBreakdown() can hide them together.
    share_box_ = new QWidget;
    auto* shareColumn = new QVBoxLayout(share_box_);
    shareColumn->setContentsMargins(0, 0, 0, 0);
    shareColumn->setSpacing(6);
    shareBar_ = new TalkShareBar;
    shareColumn->addWidget(shareBar_);
    auto* shareLine = new QHBoxLayout;
    // The legend's dots take the colours TalkShareBar paints with, accent for the user and orange
    // for the others; change them together.
    auto dot = [](const QColor& colour) {
        auto* l = new QLabel(QStringLiteral("\u25cf"));
        QFont f = TextLook::font(6);
        l->setFont(f);
        TextLook::setColor(l, colour);
        return l;
    };
    shareLine->setSpacing(5);
    shareLine->addWidget(dot(Theme::accent().resolve()));
    shareYou_ = label(QString(), 11, QFont::Medium);
    shareLine->addWidget(shareYou_);
    shareLine->addStretch(1);
    shareLine->addWidget(dot(MeetingFigures::orange()));
    shareThem_ = label(QString(), 11, QFont::Medium);
    shareLine->addWidget(shareThem_);
    shareColumn->addLayout(shareLine);
    breakdownColumn->addWidget(share_box_);
    column->addWidget(section(QStringLiteral("Breakdown"), breakdown, nullptr));

    auto* summary = new QWidget;
    summaryLayout_ = new QVBoxLayout(summary);
    summaryLayout_->setContentsMargins(0, 0, 0, 0);
    summaryLayout_->setSpacing(16);
    summaryCard_ = section(QStringLiteral("Summary"), summary, nullptr);
    column->addWidget(summaryCard_);

    // The box keeps this callback, so it holds a guarded pointer and does nothing once the page is
    // gone. The meeting's id is ignored, because the box was given only this meeting.
    QPointer<MeetingDetail> self(this);
    ask_ = new AskMeetingsBox(store_, id_, [self](const QUuid&, const std::optional<QUuid>& segment) {
        if (self) self->jump(segment);
    });
    column->addWidget(Card::wrap(ask_));

    auto* exportHolder = new QWidget;
    exportSlot_ = new QVBoxLayout(exportHolder);
    exportSlot_->setContentsMargins(0, 0, 0, 0);
    exportSlot_->addWidget(new MeetingExportCard(store_, id_));
    column->addWidget(exportHolder);

    auto* transcript = new QWidget;
    auto* transcriptColumn = new QVBoxLayout(transcript);
    transcriptColumn->setContentsMargins(0, 0, 0, 0);
    transcriptColumn->setSpacing(0);
    auto* toggle = new QToolButton;
    toggle->setCheckable(true);
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setArrowType(Qt::RightArrow);
    toggle->setAutoRaise(true);
    toggle->setFont(TextLook::font(13, QFont::DemiBold));
    // setShowTranscript() casts toggle_ back to a QToolButton to turn the arrow, so it must stay
    // one.
    toggle_ = toggle;
    connect(toggle, &QToolButton::toggled, this, [this](bool on) { setShowTranscript(on); });
    transcriptColumn->addWidget(toggle, 0, Qt::AlignLeft);
    transcriptBody_ = new QWidget;
    transcriptLayout_ = new QVBoxLayout(transcriptBody_);
    transcriptLayout_->setContentsMargins(0, 6, 0, 0);
    transcriptLayout_->setSpacing(0);
    // The body starts closed. refreshTranscript() builds its rows all the same, and opening it
    // only shows them.
    transcriptBody_->hide();
    transcriptColumn->addWidget(transcriptBody_);
    column->addWidget(PageBits::card(transcript, 16));
    column->addStretch(1);
}

// Runs at every change of the store, each keystroke in the title among them. That is why the
// summary and the transcript first check whether anything of theirs has changed.
void MeetingDetail::refresh() {
    const std::optional<Meeting> found = store_.get(id_);
    // A meeting no longer in the store: nothing at all is drawn.
    scroll_->setVisible(found.has_value());
    if (!found) {
        // The audio of a meeting that has gone must not go on playing behind an empty page.
        stopPlaying();
        return;
    }
    const Meeting& m = *found;
    // A title written elsewhere (the notes' own) shows unless the user is typing in the field.
    if (!title_->hasFocus() && title_->text() != m.title) title_->setText(m.title);
    date_->setText(MeetingNotes::dateLine(m) + (m.app.isEmpty() ? QString() : QStringLiteral(" \u00b7 ") + m.app));
    chip_->setStatus(m.status);
    stop_->setVisible(ctl_.active() == id_);
    // Offered where a run ended without notes, which includes a meeting marked done whose summary
    // is empty.
    tryAgain_->setVisible(m.status == QLatin1String("interrupted") || m.status == QLatin1String("failed") ||
                          m.status == QLatin1String("no notes") ||
                          (m.status == QLatin1String("done") && m.summary.isEmpty()));
    // A meeting without the imported flag counts as a recorded one.
    peopleCaption_->setText(m.imported.value_or(false) ? QStringLiteral("Who's speaking")
                                                       : QStringLiteral("Who was on the call"));
    // Only the button is brought up to date here; names being typed are left alone.
    rewrite_->setVisible(people_->text() != m.them.value_or(QString()));
    const bool transcribing = m.status == QLatin1String("transcribing");
    progress_->setVisible(transcribing || m.status == QLatin1String("writing notes"));
    // The second text serves every status but "transcribing", yet it is seen only for "writing
    // notes", since the card is hidden for the others.
    progressText_->setText(transcribing ? QStringLiteral("Turning the recording into text\u2026")
                                        : QStringLiteral("Writing the notes\u2026"));
    refreshBreakdown(m);
    refreshSummary(m);
    refreshTranscript(m);
}

void MeetingDetail::refreshBreakdown(const Meeting& m) {
    const MeetingNotes::Breakdown counts = MeetingNotes::breakdown(m);
    // The page shows at least one minute: 20 seconds round to 0 and appear as 1. The list's facts
    // line has no such minimum and says "0 min".
    const QList<int> values = {std::max(1, MeetingFigures::minutes(m.seconds)), counts.words, int(m.keyPoints.size()),
                               int(m.decisions.size()), int(m.actions.size())};
    // In the order of `values`, singular first. Only a value of exactly 1 takes the singular, so 0
    // gives "0 words".
    static const char* const names[][2] = {{"minute", "minutes"},
                                           {"word", "words"},
                                           {"key point", "key points"},
                                           {"decision", "decisions"},
                                           {"action", "actions"}};
    for (int i = 0; i < figures_.size(); ++i) {
        figures_[i]->setText(QString::number(values[i]));
        figureNames_[i]->setText(QString::fromLatin1(names[i][values[i] == 1 ? 0 : 1]));
    }
    share_ = counts.youShare;
    // Without a single word there is no talk to divide, and an imported meeting does not show a
    // share either.
    share_box_->setVisible(counts.words >= 1 && !m.imported.value_or(false));
    shareBar_->setShare(share_);
    // The other side gets what is left of 100 and is not rounded by itself. A share of 0.125 gives
    // 13 and 87; rounding both would give 13 and 88, which is 101.
    const int you = MeetingFigures::percent(share_);
    shareYou_->setText(QStringLiteral("You %1%").arg(you));
    shareThem_->setText(m.who(QStringLiteral("Them")) + QLatin1Char(' ') + QString::number(100 - you) +
                        QLatin1Char('%'));
}

void MeetingDetail::refreshSummary(const Meeting& m) {
    const bool ended = m.status == QLatin1String("done") || m.status == QLatin1String("no notes");
    // `ended` is part of the comparison because the text for an empty summary depends on it. Going
    // from "transcribing" to "writing notes" leaves it false and the card stays; going on to
    // "done" turns it true and rebuilds the card, even if no text came.
    SummaryShown shown{m.summary, m.keyPoints, m.decisions, m.actions, ended};
    if (summaryShown_ == shown) return;  // a title or a status on the way: the card stays as it is
    summaryShown_ = std::move(shown);
    clear(summaryLayout_);
    // Emptied along with the layout, so that the list always matches the labels on the card.
    summaryTexts_.clear();
    // Notes each label's text as it is added and passes the label through, which is how
    // summaryTexts() gets them in reading order.
    auto text = [this](QLabel* l) {
        summaryTexts_ << l->text();
        return l;
    };
    if (!m.summary.isEmpty()) {
        summaryLayout_->addWidget(text(selectable(label(m.summary, 14, QFont::Normal, Tone::primary, true))));
    } else {
        // Three cases: the notes are still on the way, they came out empty although a model can be
        // used, or they are empty and the model gate is closed. Only the last sends the user to
        // the settings.
        summaryLayout_->addWidget(
            text(label(!ended ? QStringLiteral("The summary appears here when the notes are ready.")
                       : Cleaner::modelGateOpen()
                           ? QStringLiteral("No summary was written. Try again, or read the transcript below.")
                           : QStringLiteral("No summary was written: notes need a language model on this computer, "
                                            "and none is set up. Download one in Settings → Engine, then try "
                                            "again, or read the transcript below."),
                       14, QFont::Normal, Tone::secondary, true)));
    }
    // The items are references into `m`, so the table must not outlive this call.
    const struct {
        const char* title;
        const QStringList& items;
        const char* bullet;
    } lists[] = {
        {"Key points", m.keyPoints, "\u25cf"}, {"Decisions", m.decisions, "\u2713"}, {"Actions", m.actions, "\u2610"}};
    for (const auto& list : lists) {
        // An empty list leaves out its heading too.
        if (list.items.isEmpty()) continue;
        auto* column = new QVBoxLayout;
        column->setSpacing(8);
        column->addWidget(text(label(QString::fromLatin1(list.title), 13, QFont::DemiBold)));
        // The round bullet is small and centred on its item; the larger marks sit at the top,
        // beside the first line of an item that wraps.
        const bool dot = QString::fromUtf8(list.bullet) == QStringLiteral("\u25cf");
        for (const QString& item : list.items) {
            auto* row = new QHBoxLayout;
            row->setSpacing(10);
            QLabel* bullet = label(QString::fromUtf8(list.bullet), dot ? 5 : 12, QFont::Normal, Tone::accent);
            row->addWidget(bullet, 0, dot ? Qt::AlignVCenter : Qt::AlignTop);
            row->addWidget(text(selectable(label(item, 14, QFont::Normal, Tone::primary, true))), 1);
            column->addLayout(row);
        }
        summaryLayout_->addLayout(column);
    }
}

void MeetingDetail::refreshTranscript(const Meeting& m) {
    toggle_->setText(QStringLiteral("Full transcript (%1 lines)").arg(m.segments.size()));
    // The names count as well as the lines, since each row shows a speaker name that can come from
    // `them`. The last test rebuilds when there are lines but no rows, or rows but no lines.
    if (m.segments == shownSegments_ && m.them == shownThem_ && !rows_.isEmpty() == !m.segments.isEmpty()) return;
    shownSegments_ = m.segments;
    shownThem_ = m.them;
    clear(transcriptLayout_);
    rows_.clear();
    for (const Segment& s : m.segments) {
        auto* row = new TranscriptRow(s, m.who(s.speaker), transcriptBody_);
        // New rows start unlit, so a line lit by a jump would lose its light at a rebuild without
        // this.
        row->setLit(lit_ == s.id);
        // The click handler keeps the id, not the segment, because `s` belongs to a copy of the
        // meeting that ends with refresh(). At the click the line is looked up again, so its
        // current start and speaker are used, and a line no longer there plays nothing.
        const QUuid segment = s.id;
        connect(row->timeButton(), &QPushButton::clicked, this, [this, segment] {
            if (const std::optional<Meeting> now = store_.get(id_))
                for (const Segment& line : now->segments)
                    if (line.id == segment) return play(line);
        });
        transcriptLayout_->addWidget(row);
        rows_.append(row);
    }
}

// Reached from the button and from jump(). When jump() opens a closed transcript, setChecked()
// sends toggled, which calls this once more with the same value. By then the button is already
// checked, so the inner call goes no further, and the outer one repeats its settings without
// effect.
void MeetingDetail::setShowTranscript(bool open) {
    showTranscript_ = open;
    if (toggle_->isChecked() != open) toggle_->setChecked(open);
    static_cast<QToolButton*>(toggle_)->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    transcriptBody_->setVisible(open);
}

// Lights one line and puts out the others; nullopt matches no row and puts out all of them. lit_
// is kept for rows built later.
void MeetingDetail::setLit(std::optional<QUuid> segment) {
    lit_ = segment;
    for (TranscriptRow* row : rows_) row->setLit(lit_ == row->segment());
}

// Runs `step` once after the delay, unless the page is gone by then. The steps capture `this`
// unguarded and rely on the check made here. Timers that have run are dropped first, so the list
// does not grow with every jump.
void MeetingDetail::later(double seconds, std::function<void()> step) {
    std::erase_if(timers_, [](const Timer& t) { return !t.active(); });
    QPointer<MeetingDetail> self(this);
    timers_.push_back(Clock::shared().after(seconds, [self, step = std::move(step)] {
        if (self) step();
    }));
}

void MeetingDetail::jump(std::optional<QUuid> segment) {
    const std::optional<Meeting> m = store_.get(id_);
    if (!m) return;
    const bool known = segment && std::any_of(m->segments.begin(), m->segments.end(),
                                              [&](const Segment& s) { return s.id == *segment; });
    // No line asked for, or one that is no longer in the transcript: the summary is shown instead,
    // and nothing plays.
    if (!known) {
        scrollToSummary();
        return;
    }
    setShowTranscript(true);
    const QUuid line = *segment;
    // The rows were hidden until now and have no final positions yet, hence the wait. The line is
    // then looked up again, since the meeting may have changed in the meantime.
    later(scrollDelay, [this, line] {
        scrollToRow(line);
        setLit(line);
        if (const std::optional<Meeting> now = store_.get(id_))
            for (const Segment& s : now->segments)
                if (s.id == line) play(s);
        later(litFor, [this, line] {
            // A later jump may have lit another line. After a jump to A at 0 s and to B at 3 s,
            // A's timer ends at 6.2 s, finds B lit and leaves it; B goes out at 9.2 s.
            if (lit_ == line) setLit(std::nullopt);
        });
    });
}

// Lays out what changed since the last pass (a transcript just opened), so positions are final.
static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest); }

void MeetingDetail::scrollToRow(const QUuid& segment) {
    settle();
    for (TranscriptRow* row : rows_) {
        if (row->segment() != segment) continue;
        // Measured in the content widget, which is what the scroll bar moves. A row 40 high at
        // 1000 has its centre at 1020, and with a viewport 600 high the bar goes to 720. The bar
        // keeps the value within its range, so the first and last rows simply end up nearer an
        // edge.
        const int centre = row->mapTo(content_, QPoint(0, row->height() / 2)).y();
        scroll_->verticalScrollBar()->setValue(centre - scroll_->viewport()->height() / 2);
        return;
    }
}

void MeetingDetail::scrollToSummary() {
    settle();
    // Brings the top of the card to the top of the view, not its middle to the centre as for a
    // row.
    scroll_->verticalScrollBar()->setValue(summaryCard_->mapTo(content_, QPoint(0, 0)).y());
}

void MeetingDetail::play(const Segment& segment) {
    // Done before any of the checks, so a click on a line whose track cannot be played still ends
    // the one before.
    stopPlaying();
    const std::optional<Meeting> m = store_.get(id_);
    if (!m) return;
    // The two sides are separate tracks: "You" is in meFile, and any other speaker in themFile.
    const std::optional<QString> name = segment.speaker == QLatin1String("You") ? m->meFile : m->themFile;
    if (!name) return;
    const std::optional<QString> path = store_.trackPath(*m, *name);
    if (!path || !QFileInfo(*path).isFile()) return;  // missing or refused: nothing plays, nothing is said
    // A line at 12 s starts from 11.7 s; one at 0.1 s would start before the track does and is
    // held at 0.
    player_ = std::make_unique<TrackPlayer>(*path, std::max(0.0, segment.start - playLead));
}

// May be called at any time, also with nothing playing.
void MeetingDetail::stopPlaying() {
    if (player_) player_->stop();
    player_.reset();
}

void MeetingDetail::savePeople() {
    const QString names = trimmedBlanks(people_->text());
    store_.update(id_, [names](Meeting& m) {
        // No names are stored as an unset value, not as an empty text, so there is one way to say
        // that nobody was named.
        if (names.isEmpty())
            m.them.reset();
        else
            m.them = names;
    });
}

void MeetingDetail::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;  // the window coming back is not the page coming on screen
    if (const std::optional<Meeting> m = store_.get(id_)) {
        // The title was stored at each keystroke, so reading it back loses nothing. Names that
        // were typed but not saved are replaced by the stored ones.
        title_->setText(m->title);
        people_->setText(m->them.value_or(QString()));
    }
    if (focus_) {
        // The line is not checked here: jump() does that when the delay is over, and goes to the
        // summary if it is gone.
        const std::optional<QUuid> focus = focus_;
        later(focusDelay, [this, focus] { jump(focus); });
    }
}

void MeetingDetail::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Minimising the window is a spontaneous hide and lets the audio play on; leaving the page
    // stops it.
    if (!event->spontaneous()) stopPlaying();
}

// isHidden() tells whether the widget itself was hidden, where isVisible() would also be false
// while the page or its window is off screen. The answers below therefore hold for a page that is
// not shown.
bool MeetingDetail::drawn() const { return !scroll_->isHidden(); }
QString MeetingDetail::chipText() const { return chip_->text(); }
bool MeetingDetail::progressShown() const { return !progress_->isHidden(); }
bool MeetingDetail::shareShown() const { return !share_box_->isHidden(); }

// In the order build() made them: minutes, words, key points, decisions, actions.
QStringList MeetingDetail::figures() const {
    QStringList out;
    for (QLabel* f : figures_) out << f->text();
    return out;
}

QStringList MeetingDetail::figureNames() const {
    QStringList out;
    for (QLabel* f : figureNames_) out << f->text();
    return out;
}

// Holds the summary or the text standing in for it, then each list's heading and items; the
// bullets are not among them.
QStringList MeetingDetail::summaryTexts() const { return summaryTexts_; }
