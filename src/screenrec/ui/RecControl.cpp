/*
 * Draws a frameless, always-on-top capsule that mirrors the recorder's state and sends button
 * clicks back to it. The buttons call straight into the recorder, and its signals drive the panel:
 * changed rewrites the texts, panelShown and panelHidden show and hide it, captureStarting and
 * captureEnded move the program's other windows out of the way and back. No recording state is
 * kept here; countdown, pause and time are read afresh on each refresh. A 40 ms timer animates the
 * dot, which paintEvent draws along with the background.
 */
#include "screenrec/ui/RecControl.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include "look/Symbol.h"
#include "screenrec/ScreenRecorder.h"
#include "screenrec/ScreenRecording.h"

namespace {
constexpr int panelWidth = 250;
constexpr int panelHeight = 44;
}  // namespace

RecControl& RecControl::shared() {
    // Built on the first call and never deleted. Its signal connections are made in the
    // constructor, so the panel follows the shared recorder only from that call on.
    static RecControl* panel = new RecControl(ScreenRecorder::shared());
    return *panel;
}

RecControl::RecControl(ScreenRecorder& recorder)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      recorder_(recorder) {
    setObjectName(QStringLiteral("RecControl"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(panelWidth, panelHeight);
    auto* row = new QHBoxLayout(this);
    // 14 up to the dot, 10 for the dot itself and 10 of gap: the words start at 34. The first two
    // must match the ellipse in paintEvent().
    row->setContentsMargins(14 + 10 + 10, 0, 14, 0);  // the dot is painted in the left margin
    row->setSpacing(10);
    status_ = new QLabel(this);
    QFont f = status_->font();
    f.setPixelSize(13);
    f.setWeight(QFont::DemiBold);
    f.setStyleHint(QFont::Monospace);
    status_->setFont(f);
    status_->setStyleSheet(QStringLiteral("color: white;"));
    row->addWidget(status_);
    row->addStretch(1);
    pause_ = new QToolButton(this);
    pause_->setAutoRaise(true);
    pause_->setFocusPolicy(Qt::NoFocus);
    pause_->setStyleSheet(QStringLiteral("QToolButton { border: none; color: white; }"));
    row->addWidget(pause_);
    stop_ = new QPushButton(this);
    stop_->setFocusPolicy(Qt::NoFocus);
    stop_->setIcon(Symbol::tinted(QStringLiteral("media-playback-stop-symbolic"), Qt::white));
    stop_->setStyleSheet(
        QStringLiteral("QPushButton { background: #e5383b; color: white; border: none; border-radius: 12px;"
                       " padding: 5px 10px; font-size: 12px; font-weight: 600; }"));
    row->addWidget(stop_);
    connect(pause_, &QToolButton::clicked, &recorder_, &ScreenRecorder::togglePause);
    connect(stop_, &QPushButton::clicked, &recorder_, &ScreenRecorder::stop);
    connect(&recorder_, &ScreenRecorder::changed, this, &RecControl::refresh);
    connect(&recorder_, &ScreenRecorder::panelShown, this, &RecControl::showPanel);
    // pulse_ is created further down; the lambda reads the member only when the signal arrives.
    connect(&recorder_, &ScreenRecorder::panelHidden, this, [this] {
        pulse_->stop();
        hide();
    });
    connect(&recorder_, &ScreenRecorder::captureStarting, this, &RecControl::stepAside);
    connect(&recorder_, &ScreenRecorder::captureEnded, this, &RecControl::comeBack);
    // The dot fades to 0.45 and back every 0.8 s while recording.
    pulse_ = new QTimer(this);
    pulse_->setInterval(40);
    connect(pulse_, &QTimer::timeout, this, [this] {
        // The paused value lies below the 0.45 floor. On resuming, the first step gives at most
        // 0.3775, the floor lifts it to 0.45 and the dot starts to brighten.
        if (recorder_.paused()) {
            dot_ = 0.35;
        } else {
            // Each tick moves 0.0275, so the 0.55 between full and faint takes 20 ticks of 40 ms,
            // 0.8 s one way. The clamps below also turn the direction round.
            dot_ += (fading_ ? -1 : 1) * (0.55 * 40 / 800.0);
            if (dot_ <= 0.45) dot_ = 0.45, fading_ = false;
            if (dot_ >= 1.0) dot_ = 1.0, fading_ = true;
        }
        update();
    });
    refresh();
}

QString RecControl::statusText() const {
    // The countdown comes first: while it is 1 or more, neither the time nor the paused state is
    // shown.
    if (recorder_.countdown() >= 1) return QStringLiteral("Recording in %1\u2026").arg(recorder_.countdown());
    const QString time = ScreenRecording::time(recorder_.elapsed());
    return recorder_.paused() ? QStringLiteral("Paused \u00b7 ") + time : time;
}

QString RecControl::stopText() const {
    return recorder_.countdown() >= 1 ? QStringLiteral("Cancel") : QStringLiteral("Stop");
}

// isHidden() reads the button's own flag, so the answer holds even while the panel is not on
// screen; isVisible() would not.
bool RecControl::pauseShown() const { return !pause_->isHidden(); }

QString RecControl::pauseTip() const { return pause_->toolTip(); }

void RecControl::refresh() {
    status_->setText(statusText());
    stop_->setText(stopText());
    pause_->setHidden(recorder_.countdown() >= 1);
    // White on the panel's black, like its words.
    pause_->setIcon(Symbol::tinted(recorder_.paused() ? QStringLiteral("media-playback-start-symbolic")
                                                      : QStringLiteral("media-playback-pause-symbolic"),
                                   Qt::white));
    pause_->setToolTip(recorder_.paused() ? QStringLiteral("Carry on recording") : QStringLiteral("Pause"));
}

void RecControl::showPanel() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect free = screen->availableGeometry();
        // QRect::right() is the last pixel inside, hence the + 1. On a free area 1920 wide from 0,
        // x is 1920 - 270 = 1650 and the panel ends at 1900.
        move(free.right() + 1 - (panelWidth + 20), free.top() + 20);
    }
    refresh();
    show();
    raise();
    pulse_->start();
}

bool RecControl::staysDuringRecording(const QWidget* w) const {
    // The tray icon is a window of the desktop's panel, not one of ours over the screen: hidden, it
    // would not come back, and with it the tray's way to stop the recording.
    return w == this || w->windowType() == Qt::Desktop || w->inherits("QSystemTrayIconSys");
}

void RecControl::stepAside() {
    // Windows still aside from a recording whose end is not through yet stay on the list.
    hidden_.removeAll(nullptr);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Windows already hidden are passed over, so comeBack() does not open something the user
        // had closed.
        if (!w->isVisible() || staysDuringRecording(w)) continue;
        hidden_.append(w);
        w->hide();
    }
}

void RecControl::comeBack() {
    // A window may be deleted while it is aside; its QPointer is then null.
    for (const QPointer<QWidget>& w : hidden_)
        if (w) w->show();
    hidden_.clear();
}

void RecControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so the 1 pixel outline falls wholly inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(QColor(255, 255, 255, int(0.18 * 255)), 1));
    p.setBrush(QColor(0, 0, 0, int(0.82 * 255)));
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    QColor red(0xe5, 0x38, 0x3b);
    red.setAlphaF(float(dot_));
    p.setPen(Qt::NoPen);
    p.setBrush(red);
    p.drawEllipse(QRectF(14, height() / 2.0 - 5, 10, 10));
}

// Where in the panel it was gripped; mouseMoveEvent() keeps that point under the pointer while
// dragging.
void RecControl::mousePressEvent(QMouseEvent* event) { grab_ = event->globalPosition().toPoint() - pos(); }

void RecControl::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) move(event->globalPosition().toPoint() - grab_);
}
