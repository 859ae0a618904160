/*
 * Turns a meeting's raw values into what the user sees: free functions work out texts, colours and
 * widths, and three small widgets paint them. Each widget keeps only the last value it was given,
 * and its setter asks for a repaint. Painting then goes back to the free functions for the colour,
 * fill or widths, so a rule changed there changes the widgets too. LevelBar is the one that moves
 * by itself, through an animation that writes the fill it draws.
 */
#include "meetings/ui/MeetingBits.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "look/Symbol.h"
#include "look/TextLook.h"
#include "look/Theme.h"
#include "text/LocalDates.h"

namespace MeetingFigures {

int minutes(double seconds) { return int(std::round(seconds / 60.0)); }

// The time is made local before the date is taken, so a meeting close to midnight UTC falls on the
// user's own day.
QString shortDate(const QDateTime& when) { return LocalDates::day(when.toLocalTime().date()); }

QString facts(const Meeting& m) {
    const QString dot = QStringLiteral(" \u00b7 ");
    QString line = shortDate(m.start) + QStringLiteral(", ") + LocalDates::time(m.start);
    line += dot + QString::number(minutes(m.seconds)) + QStringLiteral(" min");
    if (!m.app.isEmpty()) line += dot + m.app;
    const auto actions = m.actions.size();
    // Only exactly 1 goes without the "s", so an empty list reads "0 actions".
    line +=
        dot + QString::number(actions) + QStringLiteral(" action") + (actions == 1 ? QString() : QStringLiteral("s"));
    return line;
}

// A level of 0.2 fills 0.6 of the bar, and anything from about a third up fills it whole.
double levelFill(float level) { return std::clamp(double(level) * 3.0, 0.0, 1.0); }

int percent(double share) { return int(std::round(share * 100.0)); }

// The 2-wide minimum is applied before the cap at `width`, so a bar narrower than 2 is never
// overrun. With width 300 and gap 2, a share of 0.5 gives 150 and 148, a share of 0 gives 2 and
// 296, and a share of 1 gives 300 and 0.
ShareWidths shareWidths(double share, double width, double gap) {
    ShareWidths w;
    w.you = std::min(width, std::max(2.0, share * width));
    w.them = std::max(0.0, width - w.you - gap);
    return w;
}

QString statusText(const QString& status) {
    if (status == QLatin1String("done")) return QStringLiteral("Notes ready");
    if (status == QLatin1String("recording")) return QStringLiteral("Recording");
    if (status == QLatin1String("transcribing")) return QStringLiteral("Transcribing\u2026");
    if (status == QLatin1String("writing notes")) return QStringLiteral("Writing notes\u2026");
    if (status == QLatin1String("interrupted")) return QStringLiteral("Interrupted");
    // A transcript kept, but the model wrote no notes from it.
    if (status == QLatin1String("no notes")) return QStringLiteral("Notes not written");
    // Any other word ends here, "failed" and an empty status included.
    return QStringLiteral("Couldn't hear anything");
}

QColor statusColour(const QString& status) {
    if (status == QLatin1String("done")) return Theme::accent().resolve();
    if (status == QLatin1String("recording")) return red();
    if (status == QLatin1String("transcribing") || status == QLatin1String("writing notes")) return orange();
    // "interrupted", "no notes" and unknown words share the grey.
    return grey();
}

QColor red() { return QColor(229, 56, 59); }
QColor orange() { return QColor(255, 149, 0); }
QColor grey() { return QColor(142, 142, 147); }

QPushButton* filledButton(const QString& symbol, const QString& text, const QColor& colour) {
    // Made without a parent: the caller has to put it into a layout or give it one.
    auto* b = new QPushButton(Symbol::tinted(symbol, Qt::white), text);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px; padding: 7px 14px; "
                       "font-weight: 600; }")
            .arg(colour.name()));
    return b;
}

}  // namespace MeetingFigures

// ---- StatusChip

StatusChip::StatusChip(const QString& status, QWidget* parent) : QWidget(parent), status_(status) {
    // Set before anything asks for the size, because sizeHint() measures the text in this font.
    setFont(TextLook::font(11, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text());
}

void StatusChip::setStatus(const QString& status) {
    if (status == status_) return;
    // Has to be measured before status_ changes, as sizeHint() reads the text from it.
    const QSize before = sizeHint();
    status_ = status;
    setAccessibleName(text());
    // A chip of the same size leaves the list's layout alone: laying out a year of rows costs more than
    // the change.
    if (sizeHint() != before) updateGeometry();
    update();
}

QSize StatusChip::sizeHint() const {
    const QFontMetrics fm(font());
    // Leaves 8 on each side of the text and 4 above and below. The Fixed policy makes this the
    // chip's real size in a layout.
    return QSize(fm.horizontalAdvance(text()) + 16, fm.height() + 8);
}

void StatusChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = MeetingFigures::statusColour(status_);
    QColor soft = colour;
    soft.setAlphaF(0.12);
    const QRectF box = QRectF(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(soft);
    // A radius of half the height makes the ends full half circles.
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter, text());
}

// ---- LevelBar

LevelBar::LevelBar(const QString& label, QWidget* parent) : QWidget(parent), label_(label) {
    setFont(TextLook::font(12, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The hint's height of 16 may be less than a line of this font, so the font sets the lower
    // bound.
    setMinimumHeight(QFontMetrics(font()).height());
    slide_.setDuration(100);
    slide_.setEasingCurve(QEasingCurve::Linear);
    connect(&slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        shown_ = v.toDouble();
        update();
    });
}

// A running slide is stopped first, or it would go on overwriting shown_. The new one starts from
// the fill on screen, so a level that arrives halfway through does not make the bar jump. Off
// screen there is nothing to animate and the fill is set at once.
void LevelBar::setLevel(float level) {
    const double target = MeetingFigures::levelFill(level);
    slide_.stop();
    if (!isVisible()) {
        shown_ = target;
        update();
        return;
    }
    slide_.setStartValue(shown_);
    slide_.setEndValue(target);
    slide_.start();
}

void LevelBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(TextLook::primary(this));
    p.drawText(QRect(0, 0, 40, height()), Qt::AlignLeft | Qt::AlignVCenter, label_);
    // The 40-wide label box and a space of 8 come first; a widget narrower than that gets an empty
    // track, not a negative one.
    const double left = 48, width = std::max(0.0, this->width() - left);
    const QRectF track(left, (height() - 6) / 2.0, width, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::line().resolve());
    p.drawRoundedRect(track, 3, 3);
    if (shown_ > 0) {
        p.setBrush(Theme::accent().resolve());
        p.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * shown_, 6), 3, 3);
    }
}

// ---- TalkShareBar

TalkShareBar::TalkShareBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TalkShareBar::setShare(double share) {
    share_ = share;
    update();
}

void TalkShareBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 4, 4);
    // The clip rounds only the bar's outer ends; the two parts meet the gap with square edges.
    p.setClipPath(clip);
    const MeetingFigures::ShareWidths w = MeetingFigures::shareWidths(share_, width());
    p.fillRect(QRectF(0, 0, w.you, height()), Theme::accent().resolve());
    QColor other = MeetingFigures::orange();
    other.setAlphaF(0.8);
    // Drawn from the right edge, which leaves the gap unpainted. At width 300 and share 0.25 the
    // user's part covers 0 to 75 and the other 77 to 300.
    if (w.them > 0) p.fillRect(QRectF(width() - w.them, 0, w.them, height()), other);
}
