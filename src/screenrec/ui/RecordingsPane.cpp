/*
 * Shows the stored recordings and steers the recorder from one page, with the list and an opened
 * recording's detail taking turns in a stacked layout. The page keeps no recordings itself: it
 * redraws from the recorder and the store when either signals a change, and rebuilds the cards
 * from the store's list. A click on a card, a request in the navigation hub and the detail's way
 * back lead to setOpen, which notes the id and lets showOpen pick the page. showOpen also runs
 * after store changes, so a recording that has gone from the store takes its open detail with it.
 * The cards paint picture, placeholder and length by hand and leave the text below to ordinary
 * labels.
 */
#include "screenrec/ui/RecordingsPane.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "nav/ShotsNav.h"
#include "look/Card.h"
#include "look/PageBits.h"
#include "look/Symbol.h"
#include "look/TextLook.h"
#include "look/Theme.h"
#include "pill/ToolKeys.h"
#include "screenrec/RecordingStore.h"
#include "screenrec/ScreenRecorder.h"
#include "screenrec/ui/RecChooser.h"
#include "screenrec/ui/RecordingDetail.h"

using PageBits::label;
using PageBits::Tone;

namespace {
constexpr int pictureHeight = 130;
constexpr int cardWidth = 230;
}  // namespace

// Loads the first step's picture once, here, so painting does not read the file again. The
// recording is copied into the card, which therefore shows the state it was built with; newer
// states come as new cards from refreshList.
RecordingCard::RecordingCard(const ScreenRecording& r, QWidget* parent) : QWidget(parent), r_(r) {
    setCursor(Qt::PointingHandCursor);
    setMinimumWidth(cardWidth);
    setFixedHeight(pictureHeight + 66);
    if (!r.steps.isEmpty() && r.steps.first().image) {
        if (const auto path = RecordingStore::fileOf(r, *r.steps.first().image)) picture_ = QPixmap(*path);
    }
    // Covers a recording without steps, a step without an image and a file that does not load.
    // After this, placeholder_ is set exactly when picture_ is null, and paintEvent relies on that
    // when it dereferences placeholder_.
    if (picture_.isNull())
        placeholder_ = r.status == RecordingStatus::done ? QStringLiteral("video-x-generic-symbolic")
                                                         : QStringLiteral("content-loading-symbolic");
    auto* column = new QVBoxLayout(this);
    // The top margin keeps the labels clear of the painted picture: they begin at 130 + 12 = 142
    // of the card's 196 pixels.
    column->setContentsMargins(12, pictureHeight + 12, 12, 12);
    column->setSpacing(3);
    QLabel* title = label(r.title, 13, QFont::DemiBold, Tone::primary, true, this);
    // A long title wraps to at most two lines, since the card's height is fixed and the line below
    // needs its place.
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2);
    column->addWidget(title);
    column->addWidget(label(sub(r), 11, QFont::Normal, Tone::secondary, false, this));
    column->addStretch(1);
    // Mouse events over the text go to the card itself, so the whole card acts as one button.
    for (QLabel* l : findChildren<QLabel*>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The line under the title. A finished recording gives its date and step count, with the singular
// for exactly one: "1 step", but "0 steps" and "2 steps". Recording and making leave the date out,
// and a status not named here is shown as its stored text after the date.
QString RecordingCard::sub(const ScreenRecording& r) {
    const QString date = ScreenRecording::dateText(r.start);
    if (r.status == RecordingStatus::done)
        return date + QStringLiteral(" \u00b7 ") + QString::number(r.steps.size()) +
               (r.steps.size() == 1 ? QStringLiteral(" step") : QStringLiteral(" steps"));
    if (r.status == RecordingStatus::recording) return QStringLiteral("Recording now");
    if (r.status == RecordingStatus::making) return QStringLiteral("Making the guide\u2026");
    if (r.status == RecordingStatus::interrupted) return date + QStringLiteral(" \u00b7 guide not made yet");
    return date + QStringLiteral(" \u00b7 ") + r.status;
}

void RecordingCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so that a one-pixel outline along the box lies within the
    // widget instead of being cut at its edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath clip;
    clip.addRoundedRect(box, Card::radius, Card::radius);
    Card::fill(p, box);
    // The clip rounds the picture's top corners to the card's shape. It is saved and restored
    // around the picture and the badge, so the outline drawn last is not cut by it.
    p.save();
    p.setClipPath(clip);
    const QRect area(0, 0, width(), pictureHeight);
    if (!picture_.isNull()) {
        // Scaled until it covers the area, then cut evenly on both sides, so the picture is
        // neither stretched nor leaves bare strips. A square picture on a card 230 wide becomes
        // 230 × 230, and the 130 rows starting at (230 - 130) / 2 = 50 are drawn.
        const QPixmap filled = picture_.scaled(area.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        p.drawPixmap(area, filled,
                     QRect((filled.width() - area.width()) / 2, (filled.height() - area.height()) / 2, area.width(),
                           area.height()));
    } else {
        p.fillRect(area, QColor(Theme::accentSoft()));
        Symbol::draw(p, *placeholder_, QRect(area.center() - QPoint(12, 12), QSize(24, 24)), QColor(Theme::accent()));
    }
    // The length over the picture's bottom-right corner.
    QFont f = font();
    f.setPixelSize(11);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    const QString length = ScreenRecording::time(r_.seconds);
    // The 12 and 4 are the padding around the text, 6 at each side and 2 above and below. On a
    // card 230 wide area.right() is 229, so a text 30 wide gives a badge 42 wide, from 179 to 221.
    const int w = p.fontMetrics().horizontalAdvance(length) + 12, h = p.fontMetrics().height() + 4;
    const QRectF badge(area.right() - 8 - w, area.bottom() - 8 - h, w, h);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, int(0.7 * 255)));
    p.drawRoundedRect(badge, h / 2.0, h / 2.0);
    p.setPen(Qt::white);
    p.drawText(badge, Qt::AlignCenter, length);
    p.restore();
    Card::stroke(p, box);
}

// The release reaches the card even when the pointer has left it, because the press grabbed the
// mouse. The position test lets someone call off a click by dragging away before letting go.
void RecordingCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

RecordingsPane::RecordingsPane(QWidget* parent) : QWidget(parent) {
    stack_ = new QStackedLayout(this);
    auto* page = new QWidget();
    QVBoxLayout* column = PageBits::column(page, QMargins(36, 40, 36, 30), 18);
    QLabel* title = PageBits::title(QStringLiteral("Screen recordings"), 32, page);
    title->setContentsMargins(0, 8, 0, 0);
    column->addWidget(title);
    column->addWidget(
        label(QStringLiteral("Record the whole screen or one window and talk through what you're doing. Parlune turns "
                             "what you say into a step-by-step guide with a picture for each step, ready for "
                             "training, a how-to or a quick video for someone. Everything stays on this computer."),
              13, QFont::Normal, Tone::secondary, true, page));

    auto* start = new QWidget(page);
    auto* startRow = new QHBoxLayout(start);
    startRow->setContentsMargins(0, 0, 0, 0);
    startRow->setSpacing(14);
    auto* icon = new QLabel(start);
    icon->setFixedSize(46, 46);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("background: rgba(229, 56, 59, 36); border-radius: 23px;"));
    icon->setPixmap(Symbol::tinted(QStringLiteral("media-record-symbolic"), TextLook::primary(start)).pixmap(22, 22));
    startRow->addWidget(icon);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(3);
    // Heading and help start empty; refreshStart sets their words at the end of the constructor
    // and again at each change of the recorder.
    heading_ = label(QString(), 15, QFont::DemiBold, Tone::primary, false, start);
    help_ = label(QString(), 12, QFont::Normal, Tone::secondary, true, start);
    texts->addWidget(heading_);
    texts->addWidget(help_);
    startRow->addLayout(texts, 1);
    const QString red =
        QStringLiteral("QPushButton { background: #e5383b; color: white; border-radius: 6px; padding: 5px 12px; }");
    // White symbols on the red buttons, as their text.
    record_ = new QPushButton(Symbol::tinted(QStringLiteral("media-record-symbolic"), Qt::white),
                              QStringLiteral("Record the screen"), start);
    record_->setStyleSheet(red);
    pause_ = new QPushButton(start);
    stop_ = new QPushButton(Symbol::tinted(QStringLiteral("media-playback-stop-symbolic"), Qt::white),
                            QStringLiteral("Stop"), start);
    stop_->setStyleSheet(red);
    startRow->addWidget(record_);
    startRow->addWidget(pause_);
    startRow->addWidget(stop_);
    ScreenRecorder& rec = ScreenRecorder::shared();
    // The recorder is asked at the moment of the click. If a recording is active by then, the
    // button stops it rather than opening the chooser.
    connect(record_, &QPushButton::clicked, this, [&rec] {
        if (rec.isActive())
            rec.stop();
        else
            RecChooser::shared().showChooser();
    });
    connect(pause_, &QPushButton::clicked, &rec, &ScreenRecorder::togglePause);
    connect(stop_, &QPushButton::clicked, &rec, &ScreenRecorder::stop);
    column->addWidget(PageBits::card(start, 16, page));

    error_ = label(QString(), 12, QFont::Normal, Tone::primary, true, page);
    error_->setStyleSheet(QStringLiteral("color: #e5383b;"));
    column->addWidget(error_);

    hint_ = new QWidget(page);
    auto* hint = new QVBoxLayout(hint_);
    hint->setContentsMargins(0, 40, 0, 40);
    hint->setSpacing(8);
    auto* film = new QLabel(hint_);
    film->setPixmap(Symbol::icon(QStringLiteral("video-x-generic-symbolic")).pixmap(30, 30));
    film->setAlignment(Qt::AlignCenter);
    hint->addWidget(film);
    QLabel* kept =
        label(QStringLiteral("Your recordings will be kept here."), 14, QFont::DemiBold, Tone::primary, false, hint_);
    kept->setAlignment(Qt::AlignCenter);
    hint->addWidget(kept);
    QLabel* tip = label(
        QStringLiteral("Tip: say each step out loud as you do it, like \u201cClick Settings, then open Billing\u201d. "
                       "Each thing you say becomes a step."),
        12, QFont::Normal, Tone::secondary, true, hint_);
    tip->setAlignment(Qt::AlignCenter);
    // Across the card's width: a label placed by alignment is given the height of its preferred width
    // and loses its last lines when narrower.
    hint->addWidget(tip);
    column->addWidget(hint_);

    auto* gridHolder = new QWidget(page);
    grid_ = new QGridLayout(gridHolder);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setSpacing(14);
    column->addWidget(gridHolder);
    column->addStretch(1);

    listPage_ = PageBits::scrolling(page);
    stack_->addWidget(listPage_);

    connect(&rec, &ScreenRecorder::changed, this, &RecordingsPane::refreshStart);
    // The cards are rebuilt first, then the open detail is checked against the store. A recording
    // deleted while its detail shows is no longer found, and the page falls back to the list.
    connect(&RecordingStore::shared(), &RecordingStore::changed, this, [this] {
        refreshList();
        showOpen();
    });
    // A hidden page leaves the request in the hub, where showEvent picks it up once the page comes
    // into view.
    connect(&ShotsNav::shared(), &ShotsNav::openRecordingChanged, this, [this] {
        if (isVisible()) takeNav();
    });
    // The connections above report changes only, so the first state is filled in by hand. Both
    // calls need the widgets built above.
    refreshStart();
    refreshList();
}

void RecordingsPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    takeNav();
}

// Takes the hub's request and clears it before acting on it, so one request opens a recording
// once. Should the clearing itself signal a change, the nested call finds nothing and returns.
void RecordingsPane::takeNav() {
    const std::optional<QUuid> wanted = ShotsNav::shared().openRecording();
    if (!wanted) return;
    ShotsNav::shared().setOpenRecording(std::nullopt);
    setOpen(wanted);
}

// Passing nothing goes back to the list. An id the store does not hold also shows the list, but
// open_ keeps it, so it is looked up again at the next store change.
void RecordingsPane::setOpen(std::optional<QUuid> id) {
    open_ = id;
    showOpen();
}

// Brings the stack in line with open_ and the store. It may be called at any time, and at most one
// detail page is in the stack afterwards.
void RecordingsPane::showOpen() {
    const bool found = open_ && RecordingStore::shared().get(*open_);
    if (!found) {
        if (detail_) {
            stack_->removeWidget(detail_);
            // Deleted later, not at once: the page's own back callback ends up here, and an
            // immediate delete would destroy the page while its code is still running.
            detail_->deleteLater();
            detail_ = nullptr;
        }
        stack_->setCurrentWidget(listPage_);
        return;
    }
    // The detail for this recording is already up. Keeping it means that a change in the store
    // does not replace the page, and its player, under someone watching.
    if (detail_ && detail_->id() == *open_) return;
    if (detail_) {
        stack_->removeWidget(detail_);
        detail_->deleteLater();
    }
    detail_ = new RecordingDetail(
        *open_, [this] { setOpen(std::nullopt); }, this);
    stack_->addWidget(detail_);
    stack_->setCurrentWidget(detail_);
}

// Sets the start card from the recorder: either the record button shows, or pause and stop do.
// Called for each change the recorder signals, which also moves the time in the heading on.
void RecordingsPane::refreshStart() {
    const ScreenRecorder& rec = ScreenRecorder::shared();
    const QString time = ScreenRecording::time(rec.elapsed());
    if (!rec.isActive()) {
        heading_->setText(QStringLiteral("New recording"));
        const std::optional<QString> keys = ToolKeys::label(QStringLiteral("screenrec"));
        help_->setText(QStringLiteral("Pick the whole screen or a window, then talk as you go. ") +
                       (keys ? QStringLiteral("Shortcut: ") + *keys + QStringLiteral(".")
                             : QStringLiteral("Or tap Record screen on the pill.")));
    } else {
        heading_->setText((rec.paused() ? QStringLiteral("Paused \u00b7 ") : QStringLiteral("Recording \u00b7 ")) +
                          time);
        help_->setText(QStringLiteral("Stop from the control in the top right of your screen, or here."));
    }
    record_->setVisible(!rec.isActive());
    pause_->setVisible(rec.isActive());
    stop_->setVisible(rec.isActive());
    pause_->setText(rec.paused() ? QStringLiteral("Carry on") : QStringLiteral("Pause"));
    pause_->setIcon(Symbol::icon(rec.paused() ? QStringLiteral("media-playback-start-symbolic")
                                              : QStringLiteral("media-playback-pause-symbolic")));
    // The label is hidden without an error, so it takes no room between the start card and the
    // list.
    error_->setVisible(rec.error().has_value());
    error_->setText(rec.error().value_or(QString()));
}

// Replaces the cards with new ones in the store's order. The old ones are deleted once control is
// back in the event loop, but leave cards_ at once, so cards() does not hand out a dying card.
void RecordingsPane::refreshList() {
    for (RecordingCard* card : cards_) card->deleteLater();
    cards_.clear();
    const QList<ScreenRecording>& items = RecordingStore::shared().items();
    hint_->setVisible(items.isEmpty());
    // Columns that fit the page, whose width is held between 600 and 900. 72 is the two side
    // margins of 36, and the 14 added back allows for the last column having no gap after it. 600
    // gives 542 / 244 = 2 columns, 900 gives 842 / 244 = 3, and the third comes in at 790.
    const int columns = std::max(1, (std::min(900, std::max(width(), 600)) - 72 + 14) / (cardWidth + 14));
    int i = 0;
    for (const ScreenRecording& r : items) {
        auto* card = new RecordingCard(r, grid_->parentWidget());
        // Copied for the click handler, which may run long after this pass over the store's list.
        const QUuid id = r.id;
        connect(card, &RecordingCard::clicked, this, [this, id] { setOpen(id); });
        // Filled row by row: with three columns the fifth card (i = 4) goes to row 1, column 1.
        grid_->addWidget(card, i / columns, i % columns);
        cards_.append(card);
        ++i;
    }
}

QString RecordingsPane::heading() const { return heading_->text(); }
QString RecordingsPane::help() const { return help_->text(); }
QStringList RecordingsPane::buttons() const {
    QStringList out;
    // isHidden tells whether the button itself was hidden. isVisible would also be false while the
    // page is not on screen, and the answer would then depend on when it was asked.
    for (QPushButton* b : {record_, pause_, stop_})
        if (!b->isHidden()) out.append(b->text());
    return out;
}
bool RecordingsPane::hintShown() const { return !hint_->isHidden(); }
QList<RecordingCard*> RecordingsPane::cards() const { return cards_; }
