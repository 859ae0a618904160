/*
 * Paints today's to-do status as one row and runs a callback when it is clicked. Nothing about the
 * to-dos is stored here: the texts are asked from the store on each paint, and the store's changed
 * signal requests a repaint. Hovering eases lit_ between 0 and 1, and paintEvent mixes nearly
 * every colour by that value. Layout runs from both ends, with x moving right from the icon and
 * end moving left from the chevron.
 */
#include "todos/ui/TodayCard.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "look/Motion.h"
#include "look/Symbol.h"
#include "pill/ArsenalLayout.h"
#include "text/LocalDates.h"
#include "todos/TodoDays.h"
#include "todos/TodoStore.h"
#include "todos/ui/Paper.h"

namespace {
using Motion::mix;

QColor secondary() { return QApplication::palette().color(QPalette::PlaceholderText); }
}  // namespace

TodayCard::TodayCard(TodoStore& s, std::function<void()> open, QWidget* parent)
    : QWidget(parent), s_(s), open_(std::move(open)) {
    setFixedSize(width, height);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Open your to-do list"));
    setAttribute(Qt::WA_Hover);
    ease_.setDuration(120);
    ease_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&ease_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        lit_ = v.toDouble();
        update();
    });
    connect(&s_, &TodoStore::changed, this, qOverload<>(&QWidget::update));
}

QString TodayCard::statusText() const {
    const QString today = TodoDays::today();
    const int left = s_.left(today);
    // Zero left has two meanings, so the page itself is asked: no entries gives "Nothing yet",
    // while entries that are all ticked give "All done".
    if (left != 0) return QStringLiteral("%1 to do").arg(left);
    return s_.page(today).isEmpty() ? QStringLiteral("Nothing yet") : QStringLiteral("All done");
}

QString TodayCard::backlogText() const {
    const qsizetype n = s_.backlog().size();
    return n == 0 ? QString() : QStringLiteral("%1 backlog").arg(n);
}

QString TodayCard::dateText() const { return LocalDates::fields(TodoDays::todayDate(), QStringLiteral("MMMEd")); }

void TodayCard::setHover(bool on) {
    if (hover_ == on) return;
    hover_ = on;
    ease_.stop();
    // Easing starts from the present value, so a pointer that leaves halfway, at 0.5 say, fades
    // back from 0.5 without a jump.
    ease_.setStartValue(lit_);
    ease_.setEndValue(on ? 1.0 : 0.0);
    ease_.start();
}

void TodayCard::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // No pointer is over a hidden card: it comes back at rest, with nothing easing meanwhile.
    ease_.stop();
    hover_ = false;
    lit_ = 0;
}

void TodayCard::enterEvent(QEnterEvent*) { setHover(true); }
void TodayCard::leaveEvent(QEvent*) { setHover(false); }

// The press is the card's own: left to the tray below it, the tray would open the notepad for it too.
void TodayCard::mousePressEvent(QMouseEvent* event) { event->setAccepted(event->button() == Qt::LeftButton); }

void TodayCard::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the card cancels the click, and an empty callback is skipped.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && open_) open_();
}

void TodayCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset is half the 1.5 pixel border pen, so the stroke stays within the widget.
    const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    const QColor blue = ArsenalLayout::blue(), deep = ArsenalLayout::deep(), white(Qt::white);
    const QColor window = QApplication::palette().color(QPalette::Window);
    const QColor primary = Paper::ink();
    const double t = lit_;

    QLinearGradient hoverFill(r.topLeft(), r.bottomRight());
    hoverFill.setColorAt(0, mix(window, blue, t));
    hoverFill.setColorAt(1, mix(window, deep, t));
    p.setPen(Qt::NoPen);
    p.setBrush(hoverFill);
    p.drawRoundedRect(r, 14, 14);

    const QString today = TodoDays::today();
    const int left = s_.left(today);
    double x = 9;
    const double cy = height / 2.0;
    // The icon.
    const QRectF circle(x, cy - 13, 26, 26);
    QLinearGradient round(circle.topLeft(), circle.bottomLeft());
    round.setColorAt(0, blue);
    round.setColorAt(1, deep);
    p.setBrush(round);
    p.setPen(QPen(QColor(255, 255, 255, 153), 1));
    p.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    Symbol::draw(p, Paper::icon(QStringLiteral("checklist")), circle.adjusted(7, 7, -7, -7).toRect(), white);
    x += 26 + 8;

    // The badges sit at the trailing end, before the chevron; the flexible space between shrinks first,
    // then the title gives way: the date line is never cut.
    const QFont badgeFont = Paper::font(10.5, QFont::Bold);
    const QFontMetrics bm(badgeFont);
    const QString backlog = backlogText();
    // The 16 is the status capsule's padding, 8 on both sides, and the last 8 its gap. The backlog
    // capsule has 7 on both sides, hence 14. These must match the padX values passed to capsule
    // below.
    double badges = bm.horizontalAdvance(statusText()) + 16 + 8;
    if (!backlog.isEmpty()) badges += bm.horizontalAdvance(backlog) + 14 + 8;
    const QFont titleFont = Paper::font(12, QFont::DemiBold), dateFont = Paper::hand(12.5);
    const double dateWidth = QFontMetrics(dateFont).horizontalAdvance(dateText());
    // x is 43 by now, so this comes to 250 less the badges and the date. A 50 pixel status text
    // makes badges 74, and with a 60 pixel date the title gets 116.
    const double room = width - 9 - 10 - 8 - badges - 4 - x - 8 - dateWidth - 8;
    const QString title =
        QFontMetrics(titleFont).elidedText(QStringLiteral("To-do list"), Qt::ElideRight, int(std::max(room, 0.0)));
    // Draws at x and then moves x past the text and an 8 pixel gap, so calls must come in reading
    // order. An empty title is not passed in, which lets the date take its place.
    auto text = [&](const QString& s, const QFont& f, const QColor& c) {
        const double w = QFontMetrics(f).horizontalAdvance(s);
        p.setFont(f);
        p.setPen(c);
        p.drawText(QRectF(x, 0, w + 1, height), Qt::AlignLeft | Qt::AlignVCenter, s);
        x += w + 8;
    };
    if (!title.isEmpty()) text(title, titleFont, mix(primary, white, t));
    QColor dim = white;
    dim.setAlphaF(0.85f);
    text(dateText(), dateFont, mix(secondary(), dim, t));

    double end = width - 9 - 10;  // the chevron
    const QRectF chevron(end, cy - 5, 10, 10);
    end -= 8;
    // Works from right to left: the box ends at end, which then moves to 8 pixels before the box.
    // The backlog is therefore drawn first and the status lands to its left. The first box ends at
    // 313, which is 340 - 9 - 10 - 8.
    auto capsule = [&](const QString& s, double padX, const QColor& fill, const QColor& colour) {
        const double w = bm.horizontalAdvance(s) + 2 * padX, h = bm.height() + 6;
        const QRectF box(end - w, cy - h / 2, w, h);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(box, h / 2, h / 2);
        p.setFont(badgeFont);
        p.setPen(colour);
        p.drawText(box, Qt::AlignCenter, s);
        end = box.left() - 8;
    };
    if (!backlog.isEmpty()) {
        QColor faint = primary;
        // The backlog's tint strengthens with hover, from 0.07 at rest through 0.125 halfway to
        // 0.18, so that it still shows on the blue.
        faint.setAlphaF(float(0.07 + (0.18 - 0.07) * t));
        capsule(backlog, 7, faint, mix(secondary(), white, t));
    }
    QColor statusFill = Theme::accent();
    QColor statusColour = white;
    // With nothing left the accent gives way to a faint tint of the text colour, for "All done"
    // and "Nothing yet" alike.
    if (left == 0) {
        statusFill = primary;
        statusFill.setAlphaF(0.07f);
        statusColour = mix(secondary(), white, t);
    }
    capsule(statusText(), 8, statusFill, statusColour);
    Symbol::draw(p, Paper::icon(QStringLiteral("chevron.right")), chevron.toRect(), mix(deep, white, t));

    // The border comes last so that the hover fill does not cover it.
    p.setPen(QPen(blue, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, 14, 14);
}
