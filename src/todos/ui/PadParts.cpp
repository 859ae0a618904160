#include "todos/ui/PadParts.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>

#include "look/Symbol.h"
#include "pill/ArsenalLayout.h"
#include "todos/ui/Paper.h"

PadButton::PadButton(PadLook look, QWidget* parent) : QAbstractButton(parent), look_(std::move(look)) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setText(look_.text);
}

void PadButton::setLook(PadLook look) {
    look_ = std::move(look);
    setText(look_.text);
    // The size hint depends on the look, so the layout has to ask again; the repaint is requested
    // separately because the size may stay the same.
    updateGeometry();
    update();
}

QSize PadButton::sizeHint() const {
    // A round button's size is its diameter alone; symbol, text and padding do not enlarge it.
    if (look_.round > 0) return {look_.round, look_.round};
    int w = 0, h = 0;
    if (!look_.symbol.isEmpty()) {
        w += int(std::ceil(look_.symbolPx));
        h = int(std::ceil(look_.symbolPx));
    }
    if (!look_.text.isEmpty()) {
        const QFontMetrics m(look_.font);
        // The gap counts only between a symbol and a text. A gradient capsule with a 12 px symbol
        // and a 50 px wide text is 12 + 6 + 50 + 24 = 92 px wide.
        if (w > 0) w += look_.spacing;
        w += m.horizontalAdvance(look_.text);
        h = std::max(h, m.height());
    }
    return {w + look_.pad.left() + look_.pad.right(), h + look_.pad.top() + look_.pad.bottom()};
}

void PadButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) p.setOpacity(0.45);
    const QRectF r = QRectF(rect());
    // Half the height as corner radius makes the short ends half circles.
    const double radius = r.height() / 2;
    p.setPen(Qt::NoPen);
    switch (look_.fill) {
        case PadLook::Fill::none:
            break;
        case PadLook::Fill::gradient: {
            QLinearGradient g(r.topLeft(), r.bottomRight());
            g.setColorAt(0, ArsenalLayout::blue());
            g.setColorAt(1, ArsenalLayout::deep());
            p.setBrush(g);
            p.drawRoundedRect(r, radius, radius);
            break;
        }
        case PadLook::Fill::accent:
            p.setBrush(QColor(Theme::accent()));
            p.drawRoundedRect(r, radius, radius);
            break;
        case PadLook::Fill::ink7:
            p.setBrush(Paper::ink(0.07));
            if (look_.round > 0)
                p.drawEllipse(r);
            else
                p.drawRoundedRect(r, radius, radius);
            break;
        case PadLook::Fill::ink:
            p.setBrush(Paper::ink(look_.fillOpacity));
            p.drawRoundedRect(r, radius, radius);
            break;
        case PadLook::Fill::outline:
            p.setPen(QPen(ArsenalLayout::blue(), 1.2));
            p.setBrush(Qt::NoBrush);
            // The 1.2 px pen is centred on its path, so the path is moved in by half of that to
            // keep the whole stroke inside the widget; the radius shrinks with it.
            p.drawRoundedRect(r.adjusted(0.6, 0.6, -0.6, -0.6), radius - 0.6, radius - 0.6);
            break;
    }
    // A look without a colour function falls back to the plain ink.
    const QColor colour = look_.colour ? look_.colour() : Paper::ink();
    const QRectF inner = r.marginsRemoved(look_.pad.toMarginsF());
    double x = inner.left();
    // A round button centres its symbol and ignores the left padding.
    if (look_.round > 0) x = r.center().x() - look_.symbolPx / 2;
    if (!look_.symbol.isEmpty()) {
        const QRectF box(x, r.center().y() - look_.symbolPx / 2, look_.symbolPx, look_.symbolPx);
        Symbol::draw(p, Paper::icon(look_.symbol), box.toAlignedRect(), colour);
        x += look_.symbolPx + look_.spacing;
    }
    if (!look_.text.isEmpty()) {
        p.setPen(colour);
        p.setFont(look_.font);
        // The text starts where the symbol and gap ended; the extra pixel leaves room for rounding
        // in the measured width.
        p.drawText(QRectF(x, inner.top(), inner.right() - x + 1, inner.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   look_.text);
    }
}

namespace PadParts {
QString trimBlanks(const QString& text) {
    qsizetype from = 0, to = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (from < to && blank(text.at(from))) ++from;
    while (to > from && blank(text.at(to - 1))) --to;
    return text.mid(from, to - from);
}

PadLook round(const QString& symbol, double symbolPx, int diameter, std::function<QColor()> colour) {
    PadLook l;
    l.symbol = symbol;
    l.symbolPx = symbolPx;
    l.round = diameter;
    l.fill = PadLook::Fill::ink7;
    l.colour = std::move(colour);
    return l;
}

// White is fixed here, unlike the colour passed to round, because the text lies on the gradient
// and not on the paper.
PadLook gradientCapsule(const QString& symbol, double symbolPx, const QString& text, double textPx) {
    PadLook l;
    l.symbol = symbol;
    l.symbolPx = symbolPx;
    l.text = text;
    l.font = Paper::font(textPx, QFont::DemiBold);
    l.colour = [] { return QColor(Qt::white); };
    l.fill = PadLook::Fill::gradient;
    l.pad = QMargins(12, 7, 12, 7);
    l.spacing = 6;
    return l;
}
}  // namespace PadParts

TodoLine::TodoLine(QWidget* parent) : QLineEdit(parent) {
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setFont(Paper::hand(15));
    setStyleSheet(QStringLiteral("background: transparent;"));
    // textEdited reports typing but not setText, so setStored can fill the field without sending
    // its text back.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& typed) {
        const QString t = PadParts::trimBlanks(typed);
        // An empty field is held back, since committing it would remove the to-do in the middle of
        // a retype. stored_ changes only in setStored, so the owner must hand each committed text
        // back; otherwise typing "milks" and then "milk" again would leave "milks" stored.
        if (!t.isEmpty() && t != stored_) send(t);
    });
    connect(this, &QLineEdit::returnPressed, this, [this] { send(text()); });
}

void TodoLine::setStored(const QString& text, bool done) {
    stored_ = text;
    // first_ forces the styling once, because done_ starts as false and an unticked to-do would
    // otherwise never get its ink colour.
    if (done_ != done || first_) {
        done_ = done;
        QFont f = Paper::hand(15);
        f.setStrikeOut(done);
        setFont(f);
        QPalette pal = palette();
        pal.setColor(QPalette::Text, Paper::ink(done ? 0.4 : 1.0));
        setPalette(pal);
    }
    if (!hasFocus() && this->text() != text) {
        setText(text);
        // Setting the text puts the cursor at its end; moving it back shows the beginning of a
        // text longer than the field.
        setCursorPosition(0);
    }
    if (first_) {
        first_ = false;
        // A stored text with blanks at its ends is stored trimmed as soon as it is shown.
        const QString t = PadParts::trimBlanks(text);
        // The commit waits for the next turn of the event loop, so it does not call the owner from
        // within setStored. With this line as the timer's context it is dropped if the line is
        // deleted first, and the check inside skips it if the trimmed text has been stored
        // meanwhile.
        if (!t.isEmpty() && t != text)
            QTimer::singleShot(0, this, [this, t] {
                if (t != stored_) send(t);
            });
    }
}

void TodoLine::send(const QString& text) {
    // Until the owner sets commit, edits go nowhere.
    if (commit) commit(text);
}

void TodoLine::focusOutEvent(QFocusEvent* event) {
    // QLineEdit finishes its own handling first. The commit comes last because it removes the
    // to-do, and nothing here touches the line after it.
    QLineEdit::focusOutEvent(event);
    if (PadParts::trimBlanks(text()).isEmpty()) send(QString());
}

RuledLine::RuledLine(QWidget* parent) : QWidget(parent) { setFixedHeight(30); }

void RuledLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(QRectF(0, height() - 1, width(), 1), Paper::rule());
}

Sheet::Sheet(QWidget* parent) : QWidget(parent), scroll_(new QScrollArea(this)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll_);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    // The stretch takes up spare height so the rows stay at the top. It has to remain the last
    // item, as setBlankLines inserts just before it.
    column_->addStretch(1);
    scroll_->setWidget(content);
    // QScrollArea::setWidget turns background filling on for its widget, so switching it off has
    // to be repeated after that call.
    content->setAutoFillBackground(false);  // the margin line behind shows through
}

void Sheet::setBlankLines(int count) {
    // A negative count is treated as none. Deleting a line also takes it out of the layout, and
    // lines already there are reused.
    count = std::max(count, 0);
    while (blanks_.size() > count) delete blanks_.takeLast();
    while (blanks_.size() < count) {
        auto* line = new RuledLine;
        blanks_.append(line);
        // insertWidget gives the line to the content widget as its parent. Rows added later must
        // go in above the blank lines to keep those at the end.
        column_->insertWidget(column_->count() - 1, line);
    }
}

void Sheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Painted on the sheet itself and not on the scrolled content, which is why it does not move
    // with the rows.
    p.fillRect(QRectF(44, 0, 1, height()), QColor(Paper::margin()));
}
