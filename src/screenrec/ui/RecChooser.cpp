/*
 * Shows a small always-on-top panel where the user picks a whole screen or one window to record,
 * and starts the recorder on that choice. showChooser displays the panel in its loading state and
 * queues load, which asks the recorder for displays and windows. Both go through rebuild, which
 * redraws the list, the problem card and the progress bar from the stored state. A click on a row
 * or the Return key ends in pick, which hides the panel and calls the recorder. One instance is
 * shared and reused, so the last lists remain between showings.
 */
#include "screenrec/ui/RecChooser.h"

#include <QCheckBox>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "core/Log.h"
#include "core/Settings.h"
#include "look/PageBits.h"
#include "look/Symbol.h"
#include "look/TextLook.h"
#include "look/Theme.h"

using PageBits::label;
using PageBits::Tone;

namespace {

// A setting's switch: it writes at once.
QCheckBox* settingSwitch(const QString& text, const QString& key, bool fallback, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    // The stored value is applied before the signal is connected, so merely building the panel
    // does not write the setting back.
    box->setChecked(Settings::shared().boolean(key, fallback));
    QObject::connect(box, &QCheckBox::toggled, box, [key](bool on) { Settings::shared().set(key, on); });
    return box;
}

// One row: an icon, a title over a subtitle, and "Record" in red; the whole row takes the click.
QPushButton* row(const QString& icon, const QString& title, const QString& subtitle, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: none; border-radius: 9px; text-align: left; }")
            .arg(QColor(Theme::card()).name()));
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(10);
    auto* glyph = new QLabel(button);
    glyph->setFixedWidth(22);
    glyph->setPixmap(Symbol::icon(icon).pixmap(18, 18));
    layout->addWidget(glyph);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(1);
    texts->addWidget(label(title, 13, QFont::DemiBold, Tone::primary, false, button));
    texts->addWidget(label(subtitle, 11, QFont::Normal, Tone::secondary, false, button));
    layout->addLayout(texts, 1);
    QLabel* record = label(QStringLiteral("Record"), 12, QFont::DemiBold, Tone::primary, false, button);
    record->setStyleSheet(QStringLiteral("color: #e5383b;"));
    layout->addWidget(record);
    // Without this the labels covering the button could take the mouse events, and parts of the
    // row would not react as the button.
    for (QLabel* l : button->findChildren<QLabel*>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A QPushButton sizes itself from its own text and icon, both empty here, and not from the
    // layout placed inside it. The explicit minimum keeps room for the two lines of text.
    button->setMinimumHeight(48);
    return button;
}

}  // namespace

RecChooser& RecChooser::shared() {
    // Built at the first call, so the application object must already exist. It is held by pointer
    // and not destroyed at static teardown, when the application object may be gone.
    static RecChooser* chooser = new RecChooser(ScreenRecorder::shared());
    return *chooser;
}

RecChooser::RecChooser(ScreenRecorder& recorder)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint), recorder_(recorder) {
    setObjectName(QStringLiteral("RecChooser"));
    setWindowTitle(QStringLiteral("Record the screen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 30, 22, 22);
    column->setSpacing(14);

    auto* header = new QHBoxLayout();
    header->setSpacing(10);
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("headerSymbol"));
    // In the title's colour, so it reads on a dark window as well as a light one.
    icon->setPixmap(Symbol::tinted(QStringLiteral("media-record-symbolic"), TextLook::primary(this)).pixmap(26, 26));
    header->addWidget(icon, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(1);
    titles->addWidget(PageBits::title(QStringLiteral("Record the screen"), 22, this));
    titles->addWidget(label(QStringLiteral("Talk as you go. Parlune turns what you say into a step-by-step guide."), 12,
                            QFont::Normal, Tone::secondary, true, this));
    header->addLayout(titles, 1);
    column->addLayout(header);

    problemCard_ = new QWidget(this);
    // The style rule below selects by this name, which keeps the warning background on the card
    // and off the label inside it. The two must change together.
    problemCard_->setObjectName(QStringLiteral("problem"));
    problemCard_->setAttribute(Qt::WA_StyledBackground);
    problemCard_->setStyleSheet(
        QStringLiteral("#problem { background: %1; border-radius: 10px; }").arg(QColor(Theme::warn()).name()));
    auto* problemLayout = new QVBoxLayout(problemCard_);
    problemLayout->setContentsMargins(12, 12, 12, 12);
    problemText_ = label(QString(), 13, QFont::Normal, Tone::primary, true, problemCard_);
    problemLayout->addWidget(problemText_);
    problemCard_->hide();
    column->addWidget(problemCard_);

    column->addWidget(
        settingSwitch(QStringLiteral("Narrate with the microphone"), QStringLiteral("screenRecVoice"), true, this));
    column->addWidget(settingSwitch(QStringLiteral("Include the computer's sound (videos, alerts)"),
                                    QStringLiteral("screenRecSound"), false, this));
    column->addWidget(PageBits::rule(this));
    progress_ = new QProgressBar(this);
    // An equal minimum and maximum of 0 make Qt show a busy indicator instead of a percentage; the
    // code has no measure of how far loading is.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setMaximumHeight(6);
    column->addWidget(progress_);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* holder = new QWidget(scroll);
    list_ = new QVBoxLayout(holder);
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(6);
    // This stretch stays the last item for the panel's lifetime and pushes the rows to the top.
    // rebuild relies on it: it removes items until one is left and inserts new ones before it.
    list_->addStretch(1);
    scroll->setWidget(holder);
    column->addWidget(scroll, 1);

    auto* footer = new QHBoxLayout();
    // An X11 capture cannot leave windows out: the program steps its own windows aside instead, all but
    // the control panel, which a whole-screen recording therefore shows.
    footer->addWidget(label(QStringLiteral("Parlune's windows step aside while it records; the small control "
                                           "panel stays and shows in a whole-screen recording."),
                            11, QFont::Normal, Tone::secondary, true, this),
                      1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, &QWidget::hide);
    footer->addWidget(cancel);
    column->addLayout(footer);
    // 460 × 520 as designed, wider when a larger font makes a switch's words longer.
    setFixedSize(QSize(460, 520).expandedTo(column->minimumSize()));
}

void RecChooser::showChooser() {
    // Resets the state of the previous showing before drawing. Displays and windows found earlier
    // are kept, so their rows appear at once and are replaced when load succeeds.
    loading_ = true;
    problem_.reset();
    rebuild();
    // Centred in the free area of the screen under the pointer.
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    // No screen may contain the pointer's position, in which case the primary screen is used.
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect free = screen ? screen->availableGeometry() : QRect();
    // With a free area of 1920 × 1040 at the origin and a panel of 460 × 520, the centre is (959,
    // 519) and the panel lands at (729, 259).
    move(free.center().x() - width() / 2, free.center().y() - height() / 2);
    show();
    raise();
    activateWindow();
    // Queued rather than called directly, so control returns to the event loop first and the panel
    // can appear with its busy bar before the lookup runs.
    QTimer::singleShot(0, this, &RecChooser::load);
}

void RecChooser::load() {
    QString error;
    const std::optional<ScreenRecorder::Content> content = ScreenRecorder::content(error);
    // On failure the earlier lists stay untouched and the error goes to the problem card and the
    // log. Either way loading ends and the list is redrawn.
    if (content) {
        displays_ = content->displays;
        windows_ = content->windows;
    } else {
        problem_ = error;
        slog(QStringLiteral("screen rec chooser: ") + error);
    }
    loading_ = false;
    rebuild();
}

void RecChooser::rebuild() {
    problemCard_->setVisible(problem_.has_value());
    problemText_->setText(problem_.value_or(QString()));
    progress_->setVisible(loading_);
    // Empties the list down to the trailing stretch. takeAt hands over the layout item but not its
    // widget, so both are disposed of here; deleteLater keeps a button alive until its own event
    // handling is over.
    while (list_->count() > 1) {
        QLayoutItem* item = list_->takeAt(0);
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    targets_.clear();
    rows_.clear();
    // The old heading was just scheduled for deletion, so the pointer must not outlive this pass.
    // windowsHeading also reads it as "no heading".
    heading_ = nullptr;
    int at = 0;
    // Adds one row and its entries in targets_ and rows_, which share an index. That index differs
    // from the layout position once the heading is in: with two displays, the first window has
    // index 2 but sits at position 3.
    auto add = [&](const QString& icon, const QString& title, const QString& subtitle, const RecTarget& target) {
        QPushButton* button = row(icon, title, subtitle, list_->parentWidget());
        const int index = int(targets_.size());
        targets_.append(target);
        rows_.append({title, subtitle});
        connect(button, &QPushButton::clicked, this, [this, index] { pick(index); });
        list_->insertWidget(at++, button);
    };
    for (qsizetype i = 0; i < displays_.size(); ++i) {
        const CaptureDisplay& d = displays_[i];
        // A single display is plainly "Whole screen"; two become "Whole screen 1" and "Whole
        // screen 2".
        const QString title =
            displays_.size() < 2 ? QStringLiteral("Whole screen") : QStringLiteral("Whole screen %1").arg(i + 1);
        add(QStringLiteral("video-display-symbolic"), title,
            QStringLiteral("%1 \u00d7 %2").arg(d.frame.width()).arg(d.frame.height()), RecTarget::of(d));
    }
    if (!windows_.isEmpty()) {
        heading_ =
            label(QStringLiteral("Or one window"), 11, QFont::DemiBold, Tone::secondary, false, list_->parentWidget());
        heading_->setContentsMargins(0, 8, 0, 0);
        list_->insertWidget(at++, heading_);
    }
    for (const CaptureWindow& w : windows_)
        add(QStringLiteral("focus-windows-symbolic"), w.appName,
            w.title.isEmpty() ? QStringLiteral("Untitled window") : w.title, RecTarget::of(w));
    // Return records the first row: the whole screen.
    if (QLayoutItem* first = list_->itemAt(0); first && first->widget() && !targets_.isEmpty()) {
        if (auto* button = qobject_cast<QPushButton*>(first->widget())) {
            button->setAutoDefault(true);
            button->setFocus();
        }
    }
}

QList<RecChooser::Row> RecChooser::rows() const { return rows_; }

bool RecChooser::windowsHeading() const { return heading_ != nullptr; }

void RecChooser::pick(int index) {
    // Indexes refer to the current targets_, which rebuild refills, so one out of range is
    // ignored.
    if (index < 0 || index >= targets_.size()) return;
    // A copy, so the choice does not depend on targets_, which a later rebuild clears.
    const RecTarget target = targets_[index];
    hide();
    recorder_.start(target, 3);
}

void RecChooser::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A focused button wins over the default row, so Return on Cancel closes the panel and
        // Return on another row records that one. A focused check box is not a QPushButton and
        // falls through to the first row.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
            button->click();
            return;
        }
        // The first row is the panel's default button. When the window manager activates the panel,
        // Qt gives the focus to the first switch, so Return must not depend on where the focus is.
        if (!targets_.isEmpty()) {
            pick(0);
            return;
        }
    }
    // Other keys, and Return while the list is empty, get the usual widget handling.
    QWidget::keyPressEvent(event);
}

void RecChooser::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The colour is asked for at each paint, unlike the row backgrounds, which are fixed in a
    // style sheet when rebuild creates them.
    p.fillRect(rect(), QColor(Theme::canvas()));
}
