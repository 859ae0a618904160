/*
 * Builds the editing panel for one capture and ties it to a CaptureEditorModel. Buttons call the
 * model and change nothing in the panel themselves; the model's signals lead back to refresh and
 * refreshStatus, which reread it and fill the widgets. Draft text runs both ways between box and
 * model, with a comparison that ends the loop. Playback is handled here, and its calls and signals
 * meet in setPlaying. The moving icons hang on one timer that updateFrames starts and stops from
 * the busy text and the panel's visibility.
 */
#include "window/ui/CaptureEditor.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QUrl>

#include "cleanup/Tone.h"
#include "core/CaptureStore.h"
#include "core/Files.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "correction/ui/MisheardBox.h"
#include "look/BroomIcon.h"
#include "look/Flow.h"
#include "look/MassageHands.h"
#include "look/PageBits.h"
#include "look/SweepingBroom.h"
#include "look/TextLook.h"
#include "look/Theme.h"
#include "texttools/ui/PlainPaste.h"
#include "window/CaptureEditing.h"

namespace {

// A rounded panel in one theme colour, optionally outlined.
class Panel : public QWidget {
public:
    Panel(const DynamicColor& fill, bool outlined, QWidget* parent)
        : QWidget(parent), fill_(fill), outlined_(outlined) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(outlined_ ? QPen(Theme::line().resolve(), 1) : Qt::NoPen);
        p.setBrush(fill_.resolve());
        // The 1 wide pen is centred on the path, so the half pixel inset keeps the outline inside
        // the widget: at 100 wide the path runs from 0.5 to 99.5 and the stroke from 0 to 100.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }

private:
    // A reference, not a copy: the colour handed in must outlive the panel. It is resolved at each
    // paint, so a repaint shows its value at that moment.
    const DynamicColor& fill_;
    bool outlined_;
};

QPushButton* small(const QString& text, QWidget* parent, const QString& help = {}) {
    auto* b = new QPushButton(text, parent);
    b->setFont(TextLook::font(11));
    if (!help.isEmpty()) b->setToolTip(help);
    return b;
}

// The broom of the shared look as a button icon.
QIcon broomIcon(const QColor& colour) {
    // 28 pixels at ratio 2 make 14 logical units, the size drawn below. The ratio is set before
    // the painter opens, since the painter takes its scale from it, and the fill is needed because
    // a new pixmap's contents are undefined.
    QPixmap pixmap(28, 28);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    BroomIcon::draw(p, 14, colour);
    return QIcon(pixmap);
}

// The broom and the hands at 14 high in the Sweep and Massage buttons (1.4 and 1.3 times as wide).
constexpr QSize busyIconSize(20, 14);

// Read from the settings at each call and kept nowhere, so the menu's check marks and the Massage
// label come from the same value.
QString tone() { return Settings::shared().string(QStringLiteral("massageTone"), QStringLiteral("polite")); }

}  // namespace

CaptureEditor::CaptureEditor(CaptureStore& store, WordStore& words, QUuid id, QWidget* parent)
    : QWidget(parent), model_(std::make_unique<CaptureEditorModel>(store, words, id)) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(12);

    // 1. The text box, plain text only.
    auto* boxPanel = new Panel(Theme::canvas(), true, this);
    auto* boxLayout = new QVBoxLayout(boxPanel);
    boxLayout->setContentsMargins(10, 10, 10, 10);
    box_ = new QTextEdit(boxPanel);
    box_->setAcceptRichText(false);
    box_->setFrameShape(QFrame::NoFrame);
    // The viewport and the style sheet both give up their background so that the Panel's rounded
    // fill shows behind the text.
    box_->viewport()->setAutoFillBackground(false);
    box_->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    box_->setFont(TextLook::font(15));
    box_->setMinimumHeight(110);
    boxLayout->addWidget(box_);
    boxLayout->addWidget(new PlainPaste(boxPanel));
    layout_->addWidget(boxPanel);

    // 3. The actions and the status line.
    actions_ = new QWidget(this);
    auto* actionCol = new QVBoxLayout(actions_);
    actionCol->setContentsMargins(0, 0, 0, 0);
    actionCol->setSpacing(8);
    auto* buttons = new QWidget(actions_);
    auto* flow = new Flow(8, buttons);
    sweep_ = new QPushButton(QStringLiteral("Sweep"), buttons);
    sweep_->setObjectName(QStringLiteral("sweep"));
    sweep_->setToolTip(QStringLiteral(
        "Punctuation and clarity: fixes misheard words and muddled sentences. Same meaning, your voice."));
    // The prominent button of the row: white on the accent, its broom too.
    const QColor accent = Theme::accent().resolve();
    sweep_->setStyleSheet(QStringLiteral("QPushButton#sweep { background: %1; color: white; border-radius: 6px; "
                                         "padding: 5px 12px; font-weight: 600; }"
                                         "QPushButton#sweep:disabled { background: %2; }")
                              .arg(accent.name(), accent.lighter(130).name()));
    sweep_->setIcon(broomIcon(Qt::white));
    // The still and the moving broom share this icon size, so the button keeps its width when a
    // sweep starts or ends.
    sweep_->setIconSize(busyIconSize);
    // The moving broom and hands are drawn off screen and carried as the buttons' icons while they run.
    sweeping_ = new SweepingBroom(14, this);
    sweeping_->setColor(Qt::white);
    sweeping_->hide();
    hands_ = new MassageHands(14, true, this);
    hands_->hide();
    // About 30 frames a second. The timer is only set up here; updateFrames decides when it runs.
    frames_.setInterval(33);
    connect(&frames_, &QTimer::timeout, this, &CaptureEditor::nextFrame);
    connect(sweep_, &QPushButton::clicked, this, [this] { model_->sweep(); });
    flow->addWidget(sweep_);
    massage_ = new QToolButton(buttons);
    massage_->setPopupMode(QToolButton::MenuButtonPopup);
    massage_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    massage_->setIconSize(busyIconSize);
    massage_->setToolTip(QStringLiteral(
        "Reshape the tone. Click to massage with your blend; use the arrow to pick up to three, one from each row."));
    auto* menu = new QMenu(massage_);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        // The menu is filled anew at each opening, so the check marks and the blend named in the
        // last entry match the setting at that moment. clear() deletes the old actions, and their
        // connections go with them.
        menu->clear();
        const QList<Tone> blend = Tone::blend(tone());
        for (Tone::Dial dial : Tone::Dial::allCases()) {
            menu->addSection(dial.rawValue());
            for (Tone t : dial.tones()) {
                QAction* item = menu->addAction(t.label());
                item->setCheckable(true);
                item->setChecked(blend.contains(t));
                // The tone is captured by value because the loop variable is gone by the time of
                // the click, and tone() is read again then, so the toggle applies to the blend as
                // it stands. The button's label is left to the Settings::changed handler.
                connect(item, &QAction::triggered, this,
                        [t] { Settings::shared().set(QStringLiteral("massageTone"), Tone::toggle(t, tone())); });
            }
        }
        menu->addSeparator();
        connect(menu->addAction(QStringLiteral("Massage now: ") + Tone::label(tone())), &QAction::triggered, this,
                [this] { model_->massage(); });
    });
    massage_->setMenu(menu);
    connect(massage_, &QToolButton::clicked, this, [this] { model_->massage(); });
    flow->addWidget(massage_);
    translate_ = new QPushButton(QIcon::fromTheme(QStringLiteral("globe")), QStringLiteral("Translate"), buttons);
    connect(translate_, &QPushButton::clicked, this, [this] { model_->translate(); });
    flow->addWidget(translate_);
    auto* copy = new QPushButton(QIcon::fromTheme(QStringLiteral("edit-copy")), QStringLiteral("Copy"), buttons);
    connect(copy, &QPushButton::clicked, this, [this] { model_->copy(); });
    flow->addWidget(copy);
    undo_ = new QPushButton(QIcon::fromTheme(QStringLiteral("edit-undo")), QString(), buttons);
    undo_->setToolTip(QStringLiteral("Undo"));
    undo_->setAccessibleName(QStringLiteral("Undo"));
    connect(undo_, &QPushButton::clicked, this, [this] { model_->undo(); });
    flow->addWidget(undo_);
    actionCol->addWidget(buttons);
    statusRow_ = new QHBoxLayout;
    statusRow_->setSpacing(8);
    status_ = PageBits::label(QString(), 12, QFont::Normal, PageBits::Tone::secondary, true, actions_);
    statusRow_->addWidget(status_, 1);
    actionCol->addLayout(statusRow_);
    layout_->addWidget(actions_);

    // 4. What it heard.
    auto* heardCard = new Panel(Theme::canvas(), false, this);
    auto* heardCol = new QVBoxLayout(heardCard);
    heardCol->setContentsMargins(12, 12, 12, 12);
    heardCol->setSpacing(6);
    auto* heardHead = new QHBoxLayout;
    heardHead->setSpacing(8);
    auto* heardTitle = PageBits::label(QStringLiteral("WHAT IT HEARD"), 10, QFont::DemiBold, PageBits::Tone::secondary,
                                       false, heardCard);
    heardTitle->setFont(TextLook::caps(10, QFont::DemiBold));
    heardHead->addWidget(heardTitle);
    heardHead->addStretch(1);
    play_ = small(QStringLiteral("Play your voice"), heardCard);
    play_->setIcon(QIcon::fromTheme(QStringLiteral("media-playback-start")));
    connect(play_, &QPushButton::clicked, this, &CaptureEditor::play);
    heardHead->addWidget(play_);
    auto* useThis = small(QStringLiteral("Use this"), heardCard);
    connect(useThis, &QPushButton::clicked, this, [this] { model_->useThis(); });
    heardHead->addWidget(useThis);
    auto* remember = small(QStringLiteral("Remember my fixes"), heardCard,
                           QStringLiteral("Corrected a misheard word or name? Parlune remembers it."));
    remember->setIcon(QIcon::fromTheme(QStringLiteral("accessories-dictionary")));
    connect(remember, &QPushButton::clicked, this, [this] { model_->learn(); });
    heardHead->addWidget(remember);
    auto* trash = small(QString(), heardCard, QStringLiteral("Delete this recording"));
    trash->setIcon(QIcon::fromTheme(QStringLiteral("user-trash")));
    trash->setAccessibleName(QStringLiteral("Delete this recording"));
    connect(trash, &QPushButton::clicked, this, [this] {
        // Playback ends before the model removes the capture, so no sound runs on from a recording
        // that is going away.
        stopPlayer();
        model_->remove();
    });
    heardHead->addWidget(trash);
    heardCol->addLayout(heardHead);
    heard_ = PageBits::label(QString(), 13, QFont::Normal, PageBits::Tone::secondary, true, heardCard);
    heard_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    heardCol->addWidget(heard_);
    layout_->addWidget(heardCard);

    // 5. The translation.
    translationCard_ = new Panel(Theme::accentSoft(), false, this);
    auto* transCol = new QVBoxLayout(translationCard_);
    transCol->setContentsMargins(12, 12, 12, 12);
    transCol->setSpacing(6);
    auto* transHead = new QHBoxLayout;
    translationTitle_ =
        PageBits::label(QString(), 10, QFont::DemiBold, PageBits::Tone::secondary, false, translationCard_);
    translationTitle_->setFont(TextLook::caps(10, QFont::DemiBold));
    transHead->addWidget(translationTitle_);
    transHead->addStretch(1);
    auto* copyTranslation = small(QStringLiteral("Copy"), translationCard_);
    connect(copyTranslation, &QPushButton::clicked, this, [this] { model_->copyTranslation(); });
    transHead->addWidget(copyTranslation);
    transCol->addLayout(transHead);
    translationText_ = PageBits::label(QString(), 14, QFont::Normal, PageBits::Tone::primary, true, translationCard_);
    translationText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    transCol->addWidget(translationText_);
    layout_->addWidget(translationCard_);

    // The box shows some characters otherwise (a no-break space as a space): an edit keeps the draft's
    // own characters wherever it did not reach.
    connect(box_, &QTextEdit::textChanged, this,
            [this] { model_->setDraft(CaptureEditing::edited(model_->draft(), box_->toPlainText())); });
    // The way back from model to box. setPlainText moves the cursor to the start, clears the box's
    // own undo history and fires textChanged, so it must not run for text the box already shows. A
    // plain comparison would not do: a draft with a no-break space reads back from the box with an
    // ordinary one, and each keystroke would reset the cursor.
    connect(model_.get(), &CaptureEditorModel::draftChanged, this, [this](const QString& draft) {
        if (!CaptureEditing::shows(box_->toPlainText(), draft)) box_->setPlainText(draft);
    });
    connect(model_.get(), &CaptureEditorModel::undoChanged, this, &CaptureEditor::refreshStatus);
    connect(model_.get(), &CaptureEditorModel::busyChanged, this, &CaptureEditor::refreshStatus);
    connect(model_.get(), &CaptureEditorModel::noteChanged, this, &CaptureEditor::refreshStatus);
    connect(model_.get(), &CaptureEditorModel::captureChanged, this, &CaptureEditor::refresh);
    // The translation setting counts too, because refreshMassageLabel also writes the Translate
    // button's tooltip.
    connect(&Settings::shared(), &Settings::changed, this, [this](const QString& key) {
        if (key == u"massageTone" || key == u"translateTo") refreshMassageLabel();
    });
    // Comes after the connections, so whatever the model emits from show() is received. The calls
    // that follow fill the widgets whether or not it emitted anything.
    model_->show();
    refresh();
    refreshStatus();
    refreshMassageLabel();
}

// The child widgets still exist at this point, so setPlaying can relabel the button and emit
// playingChanged(false) if a recording was running.
CaptureEditor::~CaptureEditor() { stopPlayer(); }

// Fills in the parts that come from the stored capture. The text box is not among them: it follows
// draftChanged. With no capture left, playback stops and the editor hides, its old texts
// untouched.
void CaptureEditor::refresh() {
    const std::optional<Capture> capture = model_->capture();
    if (!capture) {
        stopPlayer();
        hide();
        return;
    }
    heard_->setText(capture->raw);
    play_->setVisible(capture->audio.has_value());
    // Both parts are needed, since the title is made from the language: "de" gives "IN DE". With
    // either one missing the card stays hidden.
    const bool translated = capture->translation && capture->translationLang;
    translationCard_->setVisible(translated);
    if (translated) {
        translationTitle_->setText(QStringLiteral("IN ") + capture->translationLang->toUpper());
        translationText_->setText(*capture->translation);
    }
    // The misheard box is rebuilt only when its words change, so an open question survives typing.
    const QStringList unsure = capture->unsure.value_or(QStringList());
    // The second test keeps a box present exactly when there are words. With none before and none
    // now, both tests are false and nothing happens; going from none to one word builds a box, and
    // going back to none removes it.
    if (unsure != shownUnsure_ || (misheard_ == nullptr) != unsure.isEmpty()) {
        shownUnsure_ = unsure;
        // Deletion waits for the event loop because this may be running inside one of the box's
        // own callbacks, for instance when fix() changes the capture.
        if (misheard_) misheard_->deleteLater();
        misheard_ = nullptr;
        if (!unsure.isEmpty()) {
            misheard_ = new MisheardBox(
                unsure, capture->unsureHints.value_or(QMap<QString, QString>()),
                [this](const QString& heard, const QString& meant) { model_->fix(heard, meant); },
                [this](const QString& word) { model_->dismiss(word); }, this);
            // Position 1 is between the text panel at 0 and the actions, so the layout's order up
            // to there must hold for the box to land under the text.
            layout_->insertWidget(1, misheard_);
        }
    }
}

// Shows one thing at a time: the running job first, else the model's note in the accent colour,
// else nothing.
void CaptureEditor::refreshStatus() {
    const auto& busy = model_->busy();
    // Disabling the container disables each button in it, so no other action can be started from
    // this row during a job. Undo's own state, set next, takes effect once the container is
    // enabled again.
    actions_->setEnabled(!busy);
    undo_->setEnabled(!model_->undoStack().isEmpty());
    if (busyIcon_) {
        busyIcon_->deleteLater();
        busyIcon_ = nullptr;
    }
    // The timer is settled first, then one frame is drawn directly. That puts the first moving
    // picture up without waiting for a tick and, when a job ends and the timer has stopped, brings
    // the still icons back.
    updateFrames();
    nextFrame();
    if (busy) {
        const QColor accent = Theme::accent().resolve();
        // The busy text is both what the user reads and the key for the animation. The same words
        // are compared in updateFrames and nextFrame, so a change of wording must reach all three;
        // other text gets the plain bar.
        if (*busy == u"Sweeping") {
            auto* broom = new SweepingBroom(16, actions_);
            broom->setColor(accent);
            busyIcon_ = broom;
        } else if (*busy == u"Massaging") {
            auto* hands = new MassageHands(16, true, actions_);
            hands->setColor(accent);
            busyIcon_ = hands;
        } else {
            auto* bar = new QProgressBar(actions_);
            // An empty range makes the bar show activity without a percentage.
            bar->setRange(0, 0);
            bar->setFixedSize(60, 8);
            bar->setTextVisible(false);
            busyIcon_ = bar;
        }
        statusRow_->insertWidget(0, busyIcon_);
        status_->setText(*busy);
        TextLook::setColor(status_, TextLook::secondary(status_));
    } else if (const auto& note = model_->note()) {
        status_->setText(*note);
        TextLook::setColor(status_, Theme::accent().resolve());
    } else {
        status_->clear();
    }
    refreshMassageLabel();
}

void CaptureEditor::updateFrames() {
    const auto& busy = model_->busy();
    const bool moving = isVisible() && busy && (*busy == u"Sweeping" || *busy == u"Massaging");
    // Starting a running timer would restart its interval, so repeated refreshes could hold back
    // the next frame; hence the check.
    if (moving && !frames_.isActive()) frames_.start();
    if (!moving) frames_.stop();
}

void CaptureEditor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A job may have begun while the editor was hidden, when the timer was held off, so the
    // question is asked again here.
    updateFrames();
}

void CaptureEditor::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // isVisible() is already false at this point, so this stops the timer; a job that is running
    // goes on without its frames.
    updateFrames();
}

// Sets both button icons at each call, so the one without a job gets its still picture. The broom
// has separate still and moving sources; the hands serve as both through setMoving.
void CaptureEditor::nextFrame() {
    const auto& busy = model_->busy();
    const bool sweeping = busy && *busy == u"Sweeping";
    const bool massaging = busy && *busy == u"Massaging";
    sweep_->setIcon(sweeping ? sweeping_->frameIcon() : broomIcon(Qt::white));
    hands_->setMoving(massaging);
    // Read at each frame, so the hands take the button's present text colour, including the
    // disabled one while a job runs.
    hands_->setColor(massage_->palette().color(QPalette::ButtonText));
    massage_->setIcon(hands_->frameIcon());
}

void CaptureEditor::refreshMassageLabel() {
    massage_->setText(QStringLiteral("Massage · ") + Tone::label(tone()));
    translate_->setToolTip(CaptureEditing::translateHelp(Settings::shared().string(QStringLiteral("translateTo"))));
}

// A second press stops the recording. The capture is read again at each press instead of being
// kept from the last refresh.
void CaptureEditor::play() {
    if (playing_) {
        stopPlayer();
        return;
    }
    const std::optional<Capture> capture = model_->capture();
    if (!capture || !capture->audio) return;
    const std::optional<QString> path = Files::inside(Paths::audio(), *capture->audio, QStringLiteral("editor"));
    if (!path || !QFileInfo(*path).isFile()) return;  // missing or refused: nothing plays, nothing is said
    // Player and output are made at the first playback and reused, so an editor opened only for
    // its text creates neither, and the signals are connected once.
    if (!player_) {
        player_ = new QMediaPlayer(this);
        output_ = new QAudioOutput(this);
        player_->setAudioOutput(output_);
        // The button follows the player: it returns when playback stops for any reason.
        connect(player_, &QMediaPlayer::playbackStateChanged, this,
                [this](QMediaPlayer::PlaybackState state) { setPlaying(state == QMediaPlayer::PlayingState); });
        connect(player_, &QMediaPlayer::errorOccurred, this, [this] { setPlaying(false); });
    }
    player_->setSource(QUrl::fromLocalFile(*path));
    player_->play();
    setPlaying(true);
}

// Direct calls and player signals can report the same change. On a stop, the player's signal may
// arrive first and stopPlayer then calls again; the early return makes the second call do nothing,
// so playingChanged is emitted once per change.
void CaptureEditor::setPlaying(bool on) {
    if (playing_ == on) return;
    playing_ = on;
    play_->setText(on ? QStringLiteral("Stop") : QStringLiteral("Play your voice"));
    play_->setIcon(
        QIcon::fromTheme(on ? QStringLiteral("media-playback-stop") : QStringLiteral("media-playback-start")));
    emit playingChanged(on);
}

void CaptureEditor::stopPlayer() {
    // There is no player until the first playback. The call after it sets the button back without
    // relying on the player's signal.
    if (player_) player_->stop();
    setPlaying(false);
}
