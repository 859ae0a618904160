/*
 * Shows one stored recording: its title, its movie with a transport bar, and its guide as a column
 * of clickable steps. The page keeps only the id and looks the recording up in the store for each
 * action, so it copes with the recording changing or vanishing. Edits go to the store, and the
 * store's changed signal runs refresh(), which updates the texts and builds the step cards anew.
 * The player's signals run showPlayback() in the same way for the transport bar. Trimming and
 * deleting first take the movie away from the player.
 */
#include "screenrec/ui/RecordingDetail.h"

#include <QApplication>
#include <QAudioOutput>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoWidget>
#include <algorithm>
#include <limits>

#include "core/Workers.h"
#include "look/AccentSlider.h"
#include "look/PageBits.h"
#include "look/SplitRow.h"
#include "look/Symbol.h"
#include "look/Theme.h"
#include "screenrec/RecordingStore.h"
#include "screenrec/TrainingGuide.h"
#include "screenrec/ui/GuidePrinter.h"
#include "screenshots/ui/ShotToast.h"

using PageBits::label;
using PageBits::Tone;

namespace {
QPushButton* action(const QString& text, const QString& icon, QWidget* parent) {
    auto* b = new QPushButton(Symbol::icon(icon), text, parent);
    return b;
}
// The video at 16 : 10, 380 wide where the row has room and as wide as it leaves beside the guide where
// it has not: its picture is drawn by a window of its own, over anything it would overlap.
class Player : public QVideoWidget {
public:
    explicit Player(QWidget* parent) : QVideoWidget(parent) {}
    // 380 wide gives 237 high, as 237.5 is cut to a whole number.
    QSize sizeHint() const override { return QSize(380, heightForWidth(380)); }
    // Lets the layout narrow the video below its hint, down to nothing, instead of pushing into
    // the guide beside it.
    QSize minimumSizeHint() const override { return QSize(0, 0); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return int(width / 1.6); }
};

// Only 1 takes the singular: "0 steps", "1 step", "2 steps".
QString plural(qsizetype n) {
    return QString::number(n) + (n == 1 ? QStringLiteral(" step") : QStringLiteral(" steps"));
}
}  // namespace

// Builds the widgets once; what depends on the recording is filled in by refresh() and loadMovie()
// at the end. `back` is called by the Recordings button and after a deletion, and may be empty.
RecordingDetail::RecordingDetail(const QUuid& id, std::function<void()> back, QWidget* parent)
    : QWidget(parent), id_(id), back_(std::move(back)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(30, 40, 30, 20);
    column->setSpacing(14);

    auto* backRow = new QHBoxLayout();
    auto* backButton =
        new QPushButton(Symbol::icon(QStringLiteral("go-previous-symbolic")), QStringLiteral("Recordings"), this);
    backButton->setFlat(true);
    backButton->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(Theme::accent()).name()));
    connect(backButton, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function would throw.
        if (back_) back_();
    });
    backRow->addWidget(backButton);
    backRow->addStretch(1);
    column->addLayout(backRow);

    title_ = new QLineEdit(this);
    title_->setPlaceholderText(QStringLiteral("Title"));
    title_->setAccessibleName(QStringLiteral("Title"));
    title_->setFrame(false);
    QFont tf(QStringLiteral("serif"));
    tf.setPixelSize(28);
    tf.setWeight(QFont::DemiBold);
    title_->setFont(tf);
    // Only Return submits the title; leaving the field stores nothing.
    connect(title_, &QLineEdit::returnPressed, this, [this] { submitTitle(title_->text()); });
    column->addWidget(title_);

    // The buttons keep to the right of the date line, and go under it when the two do not fit side by side.
    auto* actions = new SplitRow(8);
    column->addLayout(actions);
    meta_ = label(QString(), 12, QFont::Normal, Tone::secondary, false, this);
    actions->addLeading(meta_);
    QPushButton* show = action(QStringLiteral("Show in Files"), QStringLiteral("folder-symbolic"), this);
    connect(show, &QPushButton::clicked, this, [this] {
        const auto r = RecordingStore::shared().get(id_);
        // Nothing opens when the recording is gone or the store gives no folder for it.
        if (const auto folder = r ? RecordingStore::folderOf(*r) : std::nullopt)
            QDesktopServices::openUrl(QUrl::fromLocalFile(*folder));
    });
    actions->addTrailing(show);
    copy_ = action(QStringLiteral("Copy guide"), QStringLiteral("edit-copy-symbolic"), this);
    connect(copy_, &QPushButton::clicked, this, &RecordingDetail::copyGuide);
    actions->addTrailing(copy_);
    export_ = action(QStringLiteral("Export guide\u2026"), QStringLiteral("document-send-symbolic"), this);
    connect(export_, &QPushButton::clicked, this, &RecordingDetail::exportGuide);
    actions->addTrailing(export_);
    print_ = action(QStringLiteral("Print guide"), QStringLiteral("printer-symbolic"), this);
    connect(print_, &QPushButton::clicked, this, [this] {
        if (const auto r = RecordingStore::shared().get(id_)) Printer::guide(*r);
    });
    actions->addTrailing(print_);
    auto* more = new QToolButton(this);
    more->setIcon(Symbol::icon(QStringLiteral("view-more-symbolic")));
    more->setPopupMode(QToolButton::InstantPopup);
    more->setFixedWidth(34);
    auto* menu = new QMenu(more);
    menu->addAction(QStringLiteral("Trim the start and end\u2026"), this, &RecordingDetail::askTrim);
    menu->addAction(QStringLiteral("Make the guide again"), this, &RecordingDetail::makeAgain);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Delete recording\u2026"), this, [this] {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Delete this recording and its guide?"),
                        QStringLiteral("The video, its pictures and the guide go to the Bin."), QMessageBox::Cancel,
                        this);
        QPushButton* bin = box.addButton(QStringLiteral("Move to the Bin"), QMessageBox::DestructiveRole);
        box.exec();
        // With a button added by hand, exec()'s return value does not name it, so the clicked
        // button itself is compared. Cancel and Escape both end up doing nothing.
        if (box.clickedButton() == bin) deleteRecording();
    });
    more->setMenu(menu);
    actions->addTrailing(more);

    auto* body = new QHBoxLayout();
    body->setSpacing(16);
    player_ = new QMediaPlayer(this);
    player_->setAudioOutput(new QAudioOutput(player_));  // the narration and the computer's sound
    video_ = new Player(this);
    video_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    player_->setVideoOutput(video_);
    auto* screen = new QVBoxLayout();
    screen->setSpacing(6);
    screen->addWidget(video_);
    // controls() connects to player_ and reads its state, so the player has to exist by now.
    screen->addLayout(controls());
    screen->addStretch(1);
    body->addLayout(screen, 1);

    auto* guide = new QWidget(this);
    guide->setFixedWidth(330);
    auto* guideColumn = new QVBoxLayout(guide);
    guideColumn->setContentsMargins(0, 0, 0, 0);
    guideColumn->setSpacing(8);
    auto* header = new QHBoxLayout();
    header->addWidget(label(QStringLiteral("Training guide"), 14, QFont::DemiBold, Tone::primary, false, guide));
    header->addStretch(1);
    making_ = label(QStringLiteral("Making it\u2026"), 11, QFont::Normal, Tone::secondary, false, guide);
    header->addWidget(making_);
    count_ = label(QString(), 11, QFont::Normal, Tone::secondary, false, guide);
    header->addWidget(count_);
    guideColumn->addLayout(header);
    make_ = new QPushButton(QStringLiteral("Make the guide"), guide);
    connect(make_, &QPushButton::clicked, this, &RecordingDetail::makeAgain);
    guideColumn->addWidget(make_);
    auto* scroll = new QScrollArea(guide);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* holder = new QWidget(scroll);
    steps_ = new QVBoxLayout(holder);
    steps_->setContentsMargins(0, 0, 0, 0);
    steps_->setSpacing(10);
    note_ = label(
        QStringLiteral("No narration was heard, so the steps are pictures taken through the video. Next time, talk as "
                       "you go and each thing you say becomes a step."),
        11, QFont::Normal, Tone::secondary, true, holder);
    // The note and the stretch are the fixed tail of this layout. refresh() relies on there being
    // exactly these two items after the step cards.
    steps_->addWidget(note_);
    steps_->addStretch(1);
    scroll->setWidget(holder);
    guideColumn->addWidget(scroll, 1);
    body->addWidget(guide);
    column->addLayout(body, 1);

    connect(&RecordingStore::shared(), &RecordingStore::changed, this, &RecordingDetail::refresh);
    if (const auto r = RecordingStore::shared().get(id_)) {
        title_->setText(r->title);
        // Remembers the title as the store has it, which refresh() compares with to notice a
        // change made elsewhere.
        shownTitle_ = r->title;
    }
    refresh();
    loadMovie();
}

// Under the video: play and pause, where it is in the movie, and how far along of how long.
QHBoxLayout* RecordingDetail::controls() {
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    playButton_ = new QToolButton(this);
    playButton_->setAutoRaise(true);
    playButton_->setIconSize(QSize(16, 16));
    connect(playButton_, &QToolButton::clicked, this, [this] {
        if (player_->playbackState() == QMediaPlayer::PlayingState)
            player_->pause();
        else
            player_->play();
    });
    row->addWidget(playButton_);
    seek_ = new AccentSlider(this);
    seek_->setAccessibleName(QStringLiteral("Position"));
    // sliderMoved comes from the user's dragging only. The setValue() in showPlayback() does not
    // raise it, so following the movie never causes a seek.
    connect(seek_, &QSlider::sliderMoved, this, [this](int ms) { player_->setPosition(ms); });
    connect(seek_, &QSlider::actionTriggered, this, [this](int action) {
        // A click in the groove or a key steps the slider: the movie follows.
        if (action != QAbstractSlider::SliderMove) player_->setPosition(seek_->sliderPosition());
    });
    row->addWidget(seek_, 1);
    clock_ = label(QString(), 11, QFont::Normal, Tone::secondary, false, this);
    row->addWidget(clock_);
    connect(player_, &QMediaPlayer::playbackStateChanged, this, &RecordingDetail::showPlayback);
    connect(player_, &QMediaPlayer::durationChanged, this, &RecordingDetail::showPlayback);
    connect(player_, &QMediaPlayer::positionChanged, this, &RecordingDetail::showPlayback);
    connect(player_, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        // A movie just opened shows its first picture, as a still, until it is played.
        if (status == QMediaPlayer::LoadedMedia && poster_ && player_->playbackState() == QMediaPlayer::StoppedState)
            player_->pause();
        // loadMovie() sets poster_, and it outlasts only the loading state. A later return to
        // LoadedMedia, as after a stop, therefore does not pause the player again.
        poster_ = poster_ && status == QMediaPlayer::LoadingMedia;
        showPlayback();
    });
    // Sets the icon, the disabled state and the clock before the player has sent any signal.
    showPlayback();
    return row;
}

// Brings the button, slider and clock in line with the player. It runs on every change of state,
// duration, position or media status, and only reads from the player.
void RecordingDetail::showPlayback() {
    const bool playing = player_->playbackState() == QMediaPlayer::PlayingState;
    playButton_->setIcon(Symbol::icon(playing ? QStringLiteral("media-playback-pause-symbolic")
                                              : QStringLiteral("media-playback-start-symbolic")));
    playButton_->setAccessibleName(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
    playButton_->setToolTip(playButton_->accessibleName());
    // Kept at 0 or above, since the clamp of the position below needs an upper bound that is not
    // under its lower one.
    const qint64 length = std::max<qint64>(0, player_->duration());
    // A movie counts as open only once its length is known; until then the button and slider stay
    // disabled.
    const bool open = player_->mediaStatus() != QMediaPlayer::NoMedia &&
                      player_->mediaStatus() != QMediaPlayer::InvalidMedia && length > 0;
    playButton_->setEnabled(open);
    seek_->setEnabled(open);
    // The slider counts milliseconds in an int, so the range is capped at 2147483647, a little
    // under 25 days.
    seek_->setRange(0, int(std::min<qint64>(length, std::numeric_limits<int>::max())));
    const qint64 at = std::clamp<qint64>(player_->position(), 0, length);
    // While the user holds the handle it is left alone, or each position update would pull it back
    // from under the pointer.
    if (!seek_->isSliderDown()) seek_->setValue(int(std::min<qint64>(at, std::numeric_limits<int>::max())));
    clock_->setText(ScreenRecording::time(at / 1000.0) + QStringLiteral(" / ") +
                    ScreenRecording::time(length / 1000.0));
}

// Opens the recording's video. Called when the page is built and again after a trim; if the
// recording or its file cannot be found, the player is left as it is.
void RecordingDetail::loadMovie() {
    const auto r = RecordingStore::shared().get(id_);
    const auto movie = r ? RecordingStore::fileOf(*r, r->video) : std::nullopt;
    if (!movie) return;
    // Set before setSource(), because the status handler that reads it may run as soon as the
    // source changes.
    poster_ = true;
    player_->setSource(QUrl::fromLocalFile(*movie));
}

// Redraws all that depends on the recording, and may run at any time through the store's signal.
// Calling it twice gives the same page, as the step cards are taken out and built again from the
// stored steps.
void RecordingDetail::refresh() {
    const auto found = RecordingStore::shared().get(id_);
    // A recording no longer in the store hides the whole page, and the rest is skipped.
    setVisible(found.has_value());
    if (!found) return;
    const ScreenRecording& r = *found;
    // A title changed in the store replaces what the field shows; one typed and not submitted is dropped.
    if (r.title != shownTitle_) {
        // The test is against the last title taken from the store, not the field's text, so a
        // refresh for some other reason leaves a half-typed title alone.
        title_->setText(r.title);
        shownTitle_ = r.title;
    }
    meta_->setText(ScreenRecording::dateText(r.start) + QStringLiteral(" \u00b7 ") + ScreenRecording::time(r.seconds) +
                   QStringLiteral(" \u00b7 ") + r.source);
    // Copying, exporting and printing all need at least one step.
    const bool has = !r.steps.isEmpty();
    copy_->setEnabled(has);
    export_->setEnabled(has);
    print_->setEnabled(has);
    copy_->setText(copied_ ? QStringLiteral("Copied") : QStringLiteral("Copy guide"));
    copy_->setIcon(
        Symbol::icon(copied_ ? QStringLiteral("object-select-symbolic") : QStringLiteral("edit-copy-symbolic")));
    const bool making = r.status == RecordingStatus::making;
    making_->setVisible(making);
    // The count and "Making it…" share one place in the header, so just one of them shows.
    count_->setVisible(!making);
    count_->setText(plural(r.steps.size()));
    // The button is offered only when the guide was interrupted or failed; a finished guide is
    // made again from the menu.
    make_->setVisible(r.status == RecordingStatus::interrupted || r.status == RecordingStatus::failed);
    // An empty transcript means no narration only once the guide is done; before that it may just
    // not be there yet.
    note_->setVisible(r.status == RecordingStatus::done && r.transcript.isEmpty());

    // Takes cards off the front until only the note and the stretch are left: with 3 steps there
    // are 5 items and 3 go. takeAt() hands over the item but not its widget, so both are disposed
    // of. deleteLater() lets a card finish an event it is still handling.
    while (steps_->count() > 2) {
        QLayoutItem* item = steps_->takeAt(0);
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    stepTitles_.clear();
    const QString folder = RecordingStore::folderOf(r).value_or(QString());
    for (qsizetype i = 0; i < r.steps.size(); ++i) {
        const GuideStep& s = r.steps[i];
        auto* card = new QPushButton(steps_->parentWidget());
        card->setFlat(true);
        card->setCursor(Qt::PointingHandCursor);
        auto* content = new QVBoxLayout(card);
        content->setContentsMargins(10, 10, 10, 10);
        content->setSpacing(6);
        auto* top = new QHBoxLayout();
        top->setSpacing(8);
        QLabel* number = label(QString::number(i + 1), 11, QFont::Bold, Tone::primary, false, card);
        number->setFixedSize(20, 20);
        number->setAlignment(Qt::AlignCenter);
        number->setStyleSheet(
            QStringLiteral("color: white; background: %1; border-radius: 10px;").arg(QColor(Theme::accent()).name()));
        top->addWidget(number, 0, Qt::AlignTop);
        top->addWidget(label(s.title, 13, QFont::DemiBold, Tone::primary, true, card), 1);
        top->addWidget(label(ScreenRecording::time(s.at), 11, QFont::Normal, Tone::secondary, false, card), 0,
                       Qt::AlignTop);
        content->addLayout(top);
        if (s.image) {
            const auto path = RecordingStore::fileOf(r, *s.image);
            const QPixmap picture = path ? QPixmap(*path) : QPixmap();
            // A picture that is missing or cannot be read leaves the card with its words only.
            if (!picture.isNull()) {
                auto* image = new QLabel(card);
                // The column is 330 wide and the card's margins take 20, so 300 fits across.
                image->setPixmap(picture.scaledToWidth(300, Qt::SmoothTransformation));
                content->addWidget(image);
            }
        }
        if (!s.text.isEmpty()) content->addWidget(label(s.text, 12, QFont::Normal, Tone::secondary, true, card));
        // Clicks on the labels go through to the card below them, so the whole card acts as one
        // button.
        for (QLabel* l : card->findChildren<QLabel*>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
        // QPushButton works out its size from its own text and icon and ignores a layout put
        // inside it, so without this the card would be too low for its content.
        card->setMinimumHeight(content->sizeHint().height());
        // Only the index is kept; playStep() looks up the step's time when the card is clicked.
        connect(card, &QPushButton::clicked, this, [this, i] { playStep(int(i)); });
        // Index i puts each card after the earlier ones and ahead of the note and the stretch.
        steps_->insertWidget(int(i), PageBits::card(card, 0, steps_->parentWidget()));
        stepTitles_.append(QString::number(i + 1) + QStringLiteral(". ") + s.title);
    }
    (void)folder;
}

QString RecordingDetail::titleText() const { return title_->text(); }
QString RecordingDetail::clockText() const { return clock_->text(); }
QString RecordingDetail::countText() const { return making_->isVisible() ? making_->text() : count_->text(); }
bool RecordingDetail::copyEnabled() const { return copy_->isEnabled(); }
QStringList RecordingDetail::stepTitles() const { return stepTitles_; }
// Reads the label's own flag, so it is right even before the page is on screen.
bool RecordingDetail::noNarrationNote() const { return !note_->isHidden(); }
bool RecordingDetail::makeButtonShown() const { return !make_->isHidden(); }

// Writes to the store only. The text is captured by value, so the change does not depend on the
// caller's string. An empty title is not refused here.
void RecordingDetail::submitTitle(const QString& text) {
    RecordingStore::shared().update(id_, [text](ScreenRecording& r) { r.title = text; });
}

void RecordingDetail::copyGuide() {
    const auto r = RecordingStore::shared().get(id_);
    if (!r) return;
    auto* data = new QMimeData();
    data->setText(TrainingGuide::plain(*r));
    // The clipboard takes ownership of the data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(data);
    copied_ = true;
    refresh();
    // The button says "Copied" for 1.5 s. With the page as context, the timer does nothing if the
    // page is gone by then.
    QTimer::singleShot(1500, this, [this] {
        copied_ = false;
        refresh();
    });
}

void RecordingDetail::playStep(int index) {
    const auto r = RecordingStore::shared().get(id_);
    // The steps may have changed since the card was built, so the index is checked against the
    // stored ones.
    if (!r || index < 0 || index >= r->steps.size()) return;
    // Steps hold seconds and the player wants whole milliseconds: 12.3456 becomes 12346.
    player_->setPosition(qint64(std::llround(r->steps[index].at * 1000)));
    player_->play();
}

// Asks for a place and writes the guide there, then opens the folder, or shows the reason if it
// failed. The recording is read before the dialog opens, so the export has it as it was at that
// moment.
void RecordingDetail::exportGuide() {
    const auto r = RecordingStore::shared().get(id_);
    if (!r) return;
    QFileDialog dialog(
        this,
        QStringLiteral("Parlune makes a folder with the guide (web page and Markdown), its pictures and the video."));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Whatever is at the chosen place goes to the Bin: the dialog asks before replacing it, as it would
    // for any save.
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Export"));
    dialog.setDirectory(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    QString name = r->title;
    // A slash would be read as a folder separator: "Sales/Returns" is suggested as
    // "Sales-Returns".
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    dialog.selectFile(name);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    QString error;
    if (TrainingGuide::exportTo(*r, dialog.selectedFiles().first(), error)) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(dialog.selectedFiles().first()));
    } else {
        ShotToast::shared().message(QStringLiteral("Couldn't export the guide"), error, false);
    }
}

void RecordingDetail::askTrim() {
    const auto r = RecordingStore::shared().get(id_);
    if (!r) return;
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Trim the start and end"));
    auto* form = new QFormLayout(&dialog);
    auto* start = new QDoubleSpinBox(&dialog);
    auto* end = new QDoubleSpinBox(&dialog);
    for (QDoubleSpinBox* box : {start, end}) {
        box->setRange(0, std::max(0.0, r->seconds));
        // The boxes round to tenths, so a length of 62.34 s is offered as 62.3.
        box->setDecimals(1);
        box->setSuffix(QStringLiteral(" s"));
    }
    end->setValue(r->seconds);
    form->addRow(QStringLiteral("Start"), start);
    form->addRow(QStringLiteral("End"), end);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    // An end at or before the start closes the dialog without trimming, just like Cancel.
    if (dialog.exec() != QDialog::Accepted || end->value() <= start->value()) return;
    trimTo(start->value(), end->value());
}

// Trims on a worker so the window stays responsive, then opens the movie again. The worker gets
// its own copy of the recording and touches no member of the page.
void RecordingDetail::trimTo(double start, double end) {
    const auto r = RecordingStore::shared().get(id_);
    if (!r) return;
    player_->pause();
    player_->setSource(QUrl());  // the file is about to be replaced
    // The page may be closed while the trim runs; the pointer then turns null.
    QPointer<RecordingDetail> self(this);
    Workers::start([record = *r, start, end, self] {
        TrainingGuide::trim(record, start, end);
        // Widgets may be used only on the main thread, so the reload is queued there. The context
        // is qApp because the page may no longer exist, and `self` is tested on the thread that
        // destroys widgets, so it cannot vanish between the test and the call.
        QMetaObject::invokeMethod(
            qApp,
            [self] {
                if (self) self->loadMovie();
            },
            Qt::QueuedConnection);
    });
}

// Serves both the menu entry and the "Make the guide" button; the page learns of progress through
// the store's signal.
void RecordingDetail::makeAgain() { TrainingGuide::make(id_); }

void RecordingDetail::deleteRecording() {
    player_->pause();
    // Lets go of the movie before the store removes its files.
    player_->setSource(QUrl());
    RecordingStore::shared().remove(id_);
    // Last on purpose: nothing here uses the page afterwards, so the callback may dispose of it.
    if (back_) back_();
}
