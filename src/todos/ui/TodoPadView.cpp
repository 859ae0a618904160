/*
 * Builds the notepad's two pages and keeps them in step with the store and the model. Clicks
 * change one of those two, their changed signals lead to refresh, and refresh rewrites labels and
 * matches row widgets to to-dos by id. A change wrapped in within leaves its timing in change_
 * while it runs, which is how refresh knows to animate. Changing between the pages goes through
 * showPage, which pictures both and lets paintEvent swing the pictures while the real pages are
 * hidden. settle and endTurn bring motions to their end.
 */
#include "todos/ui/TodoPadView.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QToolButton>
#include <utility>

#include "look/Symbol.h"
#include "pill/ArsenalLayout.h"
#include "text/LocalDates.h"
#include "todos/TodoDays.h"
#include "todos/TodoPadModel.h"
#include "todos/ui/PadParts.h"
#include "todos/ui/Paper.h"
#include "todos/ui/TickBox.h"

namespace {
constexpr int padWidth = 380, padHeight = 540;

QColor deep() { return ArsenalLayout::deep(); }

// The fields of an ICU skeleton ("MMMMEEEEd": weekday, day and month in full) in the locale's order, as
// every other date of the program is written.
QString dateText(const QDate& date, const QString& skeleton) { return LocalDates::fields(date, skeleton); }

// The colour is passed as a function, so it can be worked out from the palette of the moment
// instead of being fixed here.
PadLook plainText(const QString& text, double px, QFont::Weight weight, std::function<QColor()> colour) {
    PadLook l;
    l.text = text;
    l.font = Paper::font(px, weight);
    l.colour = std::move(colour);
    return l;
}

PadLook capsuleTag(const QString& text) {
    PadLook l = plainText(text, 9, QFont::DemiBold, [] { return Paper::ink(0.5); });
    l.fill = PadLook::Fill::ink7;
    l.pad = QMargins(5, 1, 5, 1);
    return l;
}

// The bar at the foot of both pages: the sheet casting a soft shadow up onto the list.
class Footer final : public QWidget {
public:
    Footer() {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 10, 16, 10);
        row->setSpacing(10);
    }
    // The cast holds because the constructor installs a QHBoxLayout and nothing here replaces it.
    QHBoxLayout* row() const { return static_cast<QHBoxLayout*>(layout()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient shadow(0, 0, 0, 4);
        shadow.setColorAt(0, QColor(0, 0, 0, 15));
        shadow.setColorAt(1, QColor(0, 0, 0, 0));
        p.fillRect(QRect(0, 0, width(), 4), shadow);
    }
};

// One day of the week strip: the narrow weekday, the day number in the handwriting face and a dot when
// the day still has to-dos to do.
class DayCell final : public QAbstractButton {
public:
    explicit DayCell(QWidget* parent = nullptr) : QAbstractButton(parent) {
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The sum is 46: top margin 4, weekday 12, gap 2, number 18, gap 2, dot 4, bottom margin
        // 4. paintEvent uses the same steps, with the weekday at y = 4, the number at 18 and the
        // dot at 38, so change both together.
        setFixedHeight(4 + 12 + 2 + 18 + 2 + 4 + 4);
        QObject::connect(&lit_, &Tween::moved, this, qOverload<>(&QWidget::update));
    }
    // With `ease`, a change of selection eases over that motion; otherwise it is simply shown.
    void set(const QDate& date, const QString& key, bool selected, bool isToday, bool past, bool dot,
             const std::optional<std::pair<int, QEasingCurve>>& ease) {
        // Must be read before the property is overwritten below. When the strip moves to another
        // week the cell stands for a new date, and its highlight should jump, not ease as if the
        // selection had changed.
        const bool sameDay = property("day").toString() == key;
        date_ = date;
        // The cell's state is kept in properties: paintEvent reads them back, and the click
        // handler in buildDayPage takes the day to open from this one.
        setProperty("day", key);
        setProperty("selected", selected);
        setProperty("today", isToday);
        setProperty("past", past);
        setProperty("dot", dot);
        setAccessibleName(dateText(date, QStringLiteral("MMMMEEEEd")));
        if (ease && sameDay && isVisible()) {
            lit_.setCurve(ease->first, ease->second);
            lit_.to(selected ? 1 : 0);
        } else {
            lit_.jump(selected ? 1 : 0);
        }
        update();
    }
    bool easing() const { return lit_.moving(); }
    void settle() { lit_.settle(); }

protected:
    void hideEvent(QHideEvent* event) override {
        QAbstractButton::hideEvent(event);
        lit_.settle();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool isToday = property("today").toBool();
        const double lit = std::clamp(lit_.at(), 0.0, 1.0);
        const QRectF r = QRectF(rect());
        if (lit > 0) {
            QLinearGradient g(r.topLeft(), r.bottomLeft());
            g.setColorAt(0, ArsenalLayout::blue());
            g.setColorAt(1, ArsenalLayout::deep());
            p.save();
            p.setOpacity(lit);
            p.setPen(Qt::NoPen);
            p.setBrush(g);
            p.drawRoundedRect(r, 9, 9);
            p.restore();
        }
        // Today's ring fades as the highlight arrives: at lit 0.25 it keeps three quarters of its
        // alpha, and at 1 it is not drawn.
        if (isToday && lit < 1) {
            QColor ring(Theme::accent());
            ring.setAlphaF(float(ring.alphaF() * (1 - lit)));
            p.setPen(QPen(ring, 1.2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(r.adjusted(0.6, 0.6, -0.6, -0.6), 8.4, 8.4);
        }
        const QColor white(Qt::white);
        p.setPen(Motion::mix(Paper::ink(0.5), QColor(255, 255, 255, 217), lit));
        p.setFont(Paper::font(9.5, QFont::Bold));
        p.drawText(QRectF(0, 4, width(), 12), Qt::AlignCenter,
                   TodoPadModel::weekdayLetter(QLocale(), date_.dayOfWeek()));
        // Past days start from fainter ink, 0.45 against 0.9, but all numbers reach white under a
        // full highlight.
        p.setPen(Motion::mix(Paper::ink(property("past").toBool() ? 0.45 : 0.9), white, lit));
        p.setFont(Paper::hand(15));
        p.drawText(QRectF(0, 18, width(), 18), Qt::AlignCenter, QString::number(date_.day()));
        if (property("dot").toBool()) {
            p.setPen(Qt::NoPen);
            p.setBrush(Motion::mix(QColor(Theme::accent()), white, lit));
            p.drawEllipse(QRectF(width() / 2.0 - 2, 38, 4, 4));
        }
    }

private:
    QDate date_;
    Tween lit_;
};

// The two labels are handed back through the reference parameters. They belong to the block, so
// callers must not delete them.
QWidget* titleBlock(QLabel*& title, QLabel*& line, QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* col = new QVBoxLayout(block);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(-2);
    title = new QLabel(block);
    title->setFont(Paper::hand(26));
    line = new QLabel(block);
    line->setFont(Paper::font(11, QFont::Medium));
    col->addWidget(title);
    col->addWidget(line);
    return block;
}

void inkLabel(QLabel* label, double opacity) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Paper::ink(opacity));
    label->setPalette(pal);
}
}  // namespace

// ---- rows

TodoRow::TodoRow(Kind kind, TodoStore& store, QWidget* parent) : QWidget(parent), kind_(kind), s_(store) {
    setFixedHeight(30);
    fade_ = new MotionEffect({0.5, 0.5}, this);
    setGraphicsEffect(fade_);
    // One value, presence_, drives both the fade and the height, through place.
    connect(&presence_, &Tween::moved, this, &TodoRow::place);
    connect(&presence_, &QAbstractAnimation::finished, this, [this] {
        // gone_ is emptied before it is called, so it runs once even if settle has a hand in
        // ending the motion. After a row has come in there is nothing to call.
        if (gone_) std::exchange(gone_, nullptr)();
    });
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, kind == Kind::day ? 16 : 14, 0);
    row->setSpacing(kind == Kind::day ? 10 : 8);
    tick_ = new TickBox(17, 30, this);
    line_ = new TodoLine(this);
    tag_ = new PadButton(capsuleTag(QString()), this);
    tag_->setCursor(Qt::ArrowCursor);
    row->addWidget(tick_);
    row->addWidget(line_, 1);
    row->addWidget(tag_);
    // Ticking uses a shorter motion than moving or removing, and goes through run so that the
    // refresh it sets off is animated.
    connect(tick_, &TickBox::clicked, this, [this] { run(150, Motion::easeOut(), [this] { s_.toggle(id_); }); });
    // An edit bypasses run, so it brings no timing of its own and rows it affects change at once.
    line_->commit = [this](const QString& text) { s_.edit(id_, text); };
    if (kind == Kind::day) {
        PadLook remove;
        remove.symbol = QStringLiteral("xmark");
        remove.symbolPx = 8.5;
        remove.colour = [] { return Paper::ink(0.35); };
        action_ = new PadButton(remove, this);
        action_->setToolTip(QStringLiteral("Remove this to-do"));
        connect(action_, &QAbstractButton::clicked, this,
                [this] { run(Motion::defaultMs, Motion::easeInOut(), [this] { s_.remove(id_); }); });
        row->addWidget(action_);
        // Day rows end here without a menu, which is why dayMenuActions tests menu_ first.
        return;
    }
    PadLook today = plainText(QStringLiteral("Today"), 10, QFont::Bold, [] { return QColor(Qt::white); });
    today.fill = PadLook::Fill::accent;
    today.pad = QMargins(7, 3, 7, 3);
    action_ = new PadButton(today, this);
    action_->setToolTip(QStringLiteral("Put it on today's page"));
    connect(action_, &QAbstractButton::clicked, this,
            [this] { run(Motion::defaultMs, Motion::easeInOut(), [this] { s_.move(id_, TodoDays::today()); }); });
    row->addWidget(action_);
    menu_ = new QToolButton(this);
    menu_->setAutoRaise(true);
    menu_->setPopupMode(QToolButton::InstantPopup);
    menu_->setStyleSheet(QStringLiteral("QToolButton { border: none; } QToolButton::menu-indicator { image: none; }"));
    menu_->setIcon(Symbol::icon(Paper::icon(QStringLiteral("calendar"))));
    menu_->setIconSize(QSize(11, 11));
    menu_->setToolTip(QStringLiteral("Put it on another day"));
    menu_->setFocusPolicy(Qt::NoFocus);
    auto* menu = new QMenu(menu_);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        // The dates are those of the moment the menu opens.
        menu->clear();
        // The day is copied into the inner function, and later itself is copied into the actions,
        // since this local is gone by the time one of them is chosen.
        auto later = [this](const QString& day) {
            run(Motion::defaultMs, Motion::easeInOut(), [this, day] { s_.move(id_, day); });
        };
        menu->addAction(QStringLiteral("Tomorrow"), this, [later] { later(TodoDays::tomorrow()); });
        menu->addSeparator();
        const QDate today = TodoDays::todayDate();
        // Tomorrow has its own entry above, so the list starts two days ahead. Opened on a Monday,
        // it runs from Wednesday to the next Monday.
        for (int d = 2; d <= 7; ++d) {
            const QDate date = today.addDays(d);
            menu->addAction(dateText(date, QStringLiteral("MMMEEEEd")), this,
                            [later, date] { later(TodoDays::key(date)); });
        }
        menu->addSeparator();
        QAction* remove = menu->addAction(QStringLiteral("Remove it"), this, [this] {
            run(Motion::defaultMs, Motion::easeInOut(), [this] { s_.remove(id_); });
        });
        remove->setIcon(QIcon::fromTheme(QStringLiteral("edit-delete")));
        remove->setProperty("destructive", true);
    });
    menu_->setMenu(menu);
    row->addWidget(menu_);
}

QList<QAction*> TodoRow::dayMenuActions() const {
    if (!menu_) return {};
    // Raising the signal by hand fills the menu just as opening it would, so the actions returned
    // carry current dates. The next opening clears them, so the pointers should not be kept.
    emit menu_->menu()->aboutToShow();
    return menu_->menu()->actions();
}

// Called on each refresh for new and existing rows alike. carried matters to day rows only; a
// backlog row shows its day's tag regardless. A day that cannot be read falls back to the present
// date.
void TodoRow::set(const Todo& todo, bool carried) {
    id_ = todo.id;
    tick_->setOn(todo.done);
    line_->setStored(todo.text, todo.done);
    const QDate date = TodoDays::dateOr(todo.day, TodoDays::now());
    if (kind_ == Kind::day) {
        tag_->setVisible(carried);
        if (carried) tag_->setLook(capsuleTag(QStringLiteral("from ") + dateText(date, QStringLiteral("EEE"))));
    } else {
        tag_->setLook(capsuleTag(dateText(date, QStringLiteral("Ed"))));
        tag_->setToolTip(QStringLiteral("Was on ") + dateText(date, QStringLiteral("MMMMEEEEd")));
    }
}

void TodoRow::run(int ms, const QEasingCurve& curve, const std::function<void()>& change) {
    // syncRows sets within on the rows it creates, tying them to the view's timing. A row used on
    // its own has none and applies the change directly.
    if (within)
        within(ms, curve, change);
    else
        change();
}

void TodoRow::place(double at) {
    fade_->set(at);
    // The height shrinks with the fade so that the rows below close up smoothly: at 0.5 the row is
    // 15 pixels high. Clamping keeps it from growing past 30.
    setFixedHeight(int(std::lround(30 * std::clamp(at, 0.0, 1.0))));
}

void TodoRow::comeIn(int ms, const QEasingCurve& curve) {
    // The row goes to zero before easing, otherwise it would show at full height for a moment
    // first.
    presence_.jump(0);
    presence_.setCurve(ms, curve);
    presence_.to(1);
}

void TodoRow::goOut(int ms, const QEasingCurve& curve, std::function<void()> gone) {
    // Unlike comeIn this does not jump: a row still arriving turns back from where it is. The
    // callback is stored before the motion starts, so that it is in place when the motion
    // finishes.
    gone_ = std::move(gone);
    // A leaving row is still in view for a while, and a second click on it must not act on a to-do
    // that may be gone.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    presence_.setCurve(ms, curve);
    presence_.to(0);
}

void TodoRow::settle() {
    presence_.settle();
    // Ending early still has to remove the row, so the callback runs here if finishing the motion
    // has not run it already.
    if (gone_) std::exchange(gone_, nullptr)();
}

void TodoRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The line takes the bottom pixel of the present height, so it travels up with a row that is
    // closing.
    p.fillRect(QRectF(0, height() - 1, width(), 1), Paper::rule());
}

// ---- the notepad

TodoPadView::TodoPadView(TodoStore& s, TodoPadModel& m, QWidget* parent)
    : QWidget(parent), s_(s), m_(m), pages_(new QStackedWidget(this)) {
    setFixedSize(padWidth, padHeight);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 20, 0, 0);  // the rings' strip
    col->setSpacing(0);
    col->addWidget(pages_);
    dayPage_ = new QWidget;
    backlogPage_ = new QWidget;
    pages_->addWidget(dayPage_);
    pages_->addWidget(backlogPage_);
    // Both pages must be complete before the refresh at the end of the constructor, which writes
    // to widgets on each of them.
    buildDayPage();
    buildBacklogPage();

    flip_.setDuration(350);
    flip_.setEasingCurve(QEasingCurve::InOutQuad);
    flip_.setStartValue(0.0);
    flip_.setEndValue(1.0);
    connect(&flip_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        progress_ = v.toDouble();
        update();
    });
    connect(&flip_, &QVariantAnimation::finished, this, &TodoPadView::endTurn);

    connect(&s_, &TodoStore::changed, this, [this] {
        const bool empty = s_.backlog().isEmpty();
        // Only the step from some to none counts. A backlog page opened while already empty
        // therefore stays open, and later changes do not turn it again.
        const bool emptied = empty && !backlogWasEmpty_;
        backlogWasEmpty_ = empty;
        // The refresh comes before the turn, so the last row has started to leave before the page
        // is pictured.
        refresh();
        // The backlog page turns back by itself once its last to-do has gone.
        if (emptied && m_.backlog()) turn(false);
    });
    connect(&m_, &TodoPadModel::changed, this, [this] {
        // The model has one signal for all its changes, so the index is compared first. Without
        // that, choosing a day or starting to listen would start a page turn.
        if (pages_->currentIndex() != (m_.backlog() ? 1 : 0)) showPage(m_.backlog());
        refresh();
    });
    backlogWasEmpty_ = s_.backlog().isEmpty();
    // The first page is set directly, as there is nothing yet to turn from.
    pages_->setCurrentIndex(m_.backlog() ? 1 : 0);
    refresh();
}

PadButton* TodoPadView::backButton(QWidget* parent) {
    auto* back = new PadButton(PadParts::round(QStringLiteral("chevron.left"), 11, 24, deep), parent);
    back->setToolTip(QStringLiteral("Back to the pill's menu"));
    connect(back, &QAbstractButton::clicked, this, [this] {
        // The callback is read at the moment of the click, so it may be assigned or replaced after
        // the button was made.
        if (m_.onBack) m_.onBack();
    });
    return back;
}

PadButton* TodoPadView::closeButton(QWidget* parent) {
    auto* close =
        new PadButton(PadParts::round(QStringLiteral("xmark"), 10, 22, [] { return Paper::ink(0.6); }), parent);
    close->setToolTip(QStringLiteral("Close the notepad (esc)"));
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (m_.onClose) m_.onClose();
    });
    return close;
}

void TodoPadView::buildDayPage() {
    auto* col = new QVBoxLayout(dayPage_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* header = new QWidget(dayPage_);
    header->setToolTip(QStringLiteral(
        "Drag here to move the notepad, onto another screen if you like. It reopens where you leave it."));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(18, 4, 18, 8);
    row->addWidget(backButton(header), 0, Qt::AlignTop);
    row->addWidget(titleBlock(title_, dateLine_, header));
    inkLabel(dateLine_, 0.55);
    row->addStretch(1);
    badge_ = new PadButton(PadLook(), header);
    badge_->setCursor(Qt::ArrowCursor);
    row->addWidget(badge_, 0, Qt::AlignTop);
    pin_ = new PadButton(PadLook(), header);
    connect(pin_, &QAbstractButton::clicked, this, [this] {
        m_.setOnTop(!m_.onTop());
        // The model changes first, so the button's look follows it, and then the owner is told to
        // change the window itself.
        if (m_.onPin) m_.onPin(m_.onTop());
    });
    row->addWidget(pin_, 0, Qt::AlignTop);
    row->addWidget(closeButton(header), 0, Qt::AlignTop);
    col->addWidget(header);

    auto* week = new QWidget(dayPage_);
    auto* strip = new QHBoxLayout(week);
    strip->setContentsMargins(14, 0, 14, 6);
    strip->setSpacing(2);
    auto arrow = [&](const QString& symbol, int days) {
        PadLook l;
        l.symbol = symbol;
        l.symbolPx = 10;
        l.colour = [] { return Paper::ink(0.45); };
        auto* b = new PadButton(l, week);
        b->setFixedSize(16, 36);
        // The arrows move the strip by a week and leave the chosen day alone, so the selected cell
        // may go out of view.
        connect(b, &QAbstractButton::clicked, this, [this, days] { m_.setWeekStart(m_.weekStart().addDays(days)); });
        return b;
    };
    weekBack_ = arrow(QStringLiteral("chevron.left"), -7);
    strip->addWidget(weekBack_);
    for (int i = 0; i < 7; ++i) {
        auto* cell = new DayCell(week);
        connect(cell, &QAbstractButton::clicked, this, [this, cell] {
            // The new day is set inside within, so the refresh that follows eases the highlight
            // and the rows over 150 ms. The day is read at the click because the cell's date
            // changes with the week.
            within(150, Motion::easeOut(), [this, cell] { m_.setDay(cell->property("day").toString()); });
        });
        cells_.append(cell);
        strip->addWidget(cell, 1);
    }
    weekOn_ = arrow(QStringLiteral("chevron.right"), 7);
    strip->addWidget(weekOn_);
    col->addWidget(week);

    daySheet_ = new Sheet(dayPage_);
    col->addWidget(daySheet_, 1);
    // The line is made without a parent and gets one when it is inserted into the sheet's column
    // below.
    newRow_ = new RuledLine;
    newRow_->setFixedHeight(30);
    auto* add = new QHBoxLayout(newRow_);
    add->setContentsMargins(8, 0, 16, 0);
    add->setSpacing(10);
    auto* plus = new PadButton(
        [] {
            PadLook l;
            l.symbol = QStringLiteral("plus");
            l.symbolPx = 11;
            l.colour = [] { return QColor(Theme::accent()); };
            return l;
        }(),
        newRow_);
    plus->setFixedWidth(30);
    plus->setCursor(Qt::ArrowCursor);
    add->addWidget(plus);
    newLine_ = new QLineEdit(newRow_);
    newLine_->setAccessibleName(QStringLiteral("New to-do"));
    newLine_->setObjectName(QStringLiteral("newLine"));
    newLine_->setFrame(false);
    newLine_->setFont(Paper::hand(15));
    newLine_->setStyleSheet(QStringLiteral("background: transparent;"));
    connect(newLine_, &QLineEdit::returnPressed, this, [this] {
        // Text that yields no to-do stays in the field. The focus stays too, so several to-dos can
        // be typed one after another.
        if (s_.add(newLine_->text(), m_.day()) != 0) newLine_->clear();
        newLine_->setFocus();
    });
    add->addWidget(newLine_, 1);
    daySheet_->column()->insertWidget(0, newRow_);

    auto* footer = new Footer;
    talk_ = new PadButton(PadLook(), footer);
    talk_->setToolTip(QStringLiteral("Talk, and what you say goes on this page"));
    connect(talk_, &QAbstractButton::clicked, this, [this] {
        if (m_.onTalk) m_.onTalk();
    });
    footer->row()->addWidget(talk_);
    footer->row()->addStretch(1);
    backlogButton_ = new PadButton(PadLook(), footer);
    backlogButton_->setToolTip(QStringLiteral("Turn the page: what wasn't finished on its day"));
    // Turning only changes the model; its changed signal then calls showPage.
    connect(backlogButton_, &QAbstractButton::clicked, this, [this] { turn(true); });
    footer->row()->addWidget(backlogButton_);
    clear_ = new PadButton(PadLook(), footer);
    connect(clear_, &QAbstractButton::clicked, this,
            [this] { within(Motion::defaultMs, Motion::easeInOut(), [this] { s_.clearTicked(m_.day()); }); });
    footer->row()->addWidget(clear_);
    col->addWidget(footer);
}

void TodoPadView::buildBacklogPage() {
    auto* col = new QVBoxLayout(backlogPage_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* header = new QWidget(backlogPage_);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(18, 4, 18, 10);
    row->addWidget(backButton(header), 0, Qt::AlignTop);
    // These labels hold fixed text, so the pointers are not kept as the day page's are.
    QLabel *title = nullptr, *line = nullptr;
    row->addWidget(titleBlock(title, line, header));
    title->setText(QStringLiteral("Backlog"));
    line->setText(QStringLiteral("Not finished on their day"));
    inkLabel(line, 0.55);
    row->addStretch(1);
    PadLook today;
    today.symbol = QStringLiteral("arrow.uturn.backward");
    today.symbolPx = 9.5;
    today.text = QStringLiteral("Today");
    today.font = Paper::font(11, QFont::Bold);
    today.colour = deep;
    today.fill = PadLook::Fill::ink7;
    today.pad = QMargins(9, 4, 9, 4);
    today.spacing = 4;
    auto* toToday = new PadButton(today, header);
    toToday->setObjectName(QStringLiteral("backToDay"));
    toToday->setToolTip(QStringLiteral("Turn back to today's page"));
    connect(toToday, &QAbstractButton::clicked, this, [this] { turn(false); });
    row->addWidget(toToday, 0, Qt::AlignTop);
    row->addWidget(closeButton(header), 0, Qt::AlignTop);
    col->addWidget(header);

    backlogSheet_ = new Sheet(backlogPage_);
    col->addWidget(backlogSheet_, 1);

    auto* footer = new Footer;
    allToday_ = new PadButton(
        PadParts::gradientCapsule(QStringLiteral("arrow.right.to.line"), 11, QStringLiteral("All to today"), 11.5),
        footer);
    connect(allToday_, &QAbstractButton::clicked, this,
            [this] { within(Motion::defaultMs, Motion::easeInOut(), [this] { s_.moveBacklog(TodoDays::today()); }); });
    // Both buttons move the whole backlog and are disabled by refreshBacklog when there is none.
    footer->row()->addWidget(allToday_);
    allTomorrow_ = new PadButton(
        plainText(QStringLiteral("All to tomorrow"), 11, QFont::DemiBold, [] { return Paper::ink(0.6); }), footer);
    connect(allTomorrow_, &QAbstractButton::clicked, this, [this] {
        within(Motion::defaultMs, Motion::easeInOut(), [this] { s_.moveBacklog(TodoDays::tomorrow()); });
    });
    footer->row()->addWidget(allTomorrow_);
    footer->row()->addStretch(1);
    col->addWidget(footer);
}

// Makes one page's rows match items while keeping the widgets of to-dos that remain, so their
// state and motions survive. It creates missing rows, lets vanished ones go, then puts the column
// in order. rows maps ids to live rows, order lists them as shown, and leaving holds those still
// closing. The last of these must outlive the rows, because their callbacks refer to it.
void TodoPadView::syncRows(QHash<QUuid, TodoRow*>& rows, QList<TodoRow*>& order, QList<TodoRow*>& leaving, Sheet* sheet,
                           const QList<Todo>& items, TodoRow::Kind kind, const QString& today) {
    // Motion needs both a change wrapped in within and a view the user can see; otherwise rows
    // appear and go at once.
    const bool animate = change_ && isVisible();
    QSet<QUuid> keep;
    QList<TodoRow*> now;
    for (const Todo& t : items) {
        keep.insert(t.id);
        // For a new id this inserts a null entry, which is filled before the loop goes on to the
        // next id. The reference must not be used after a further insertion into the hash.
        TodoRow*& row = rows[t.id];
        if (!row) {
            row = new TodoRow(kind, s_);
            row->within = [this](int ms, const QEasingCurve& curve, const std::function<void()>& change) {
                within(ms, curve, change);
            };
            if (animate) row->comeIn(change_->ms, change_->curve);
        }
        // A row counts as carried only on today's page and only when its own day is earlier, so
        // looking at a past page shows no "from" tag.
        row->set(t, kind == TodoRow::Kind::day && m_.day() == today && t.day < today);
        now.append(row);
    }
    for (auto it = rows.begin(); it != rows.end();) {
        if (keep.contains(it.key())) {
            ++it;
            continue;
        }
        TodoRow* row = it.value();
        // The id is released at once, even if the row is still closing. Should the to-do come back
        // meanwhile, it gets a fresh row.
        it = rows.erase(it);
        // Later: the row may be the one whose own edit removed it.
        auto gone = [sheet, row, &leaving] {
            leaving.removeOne(row);
            row->hide();
            sheet->column()->removeWidget(row);
            row->deleteLater();
        };
        if (animate) {
            leaving.append(row);
            // The row joins leaving before its motion starts, since the callback takes it out of
            // that list again.
            row->goOut(change_->ms, change_->curve, gone);
        } else {
            gone();
        }
    }
    // The rows in order, each going one where it stood.
    QList<TodoRow*> shown = now;
    for (TodoRow* row : leaving) {
        const int at = sheet->column()->indexOf(row);
        // A leaving row keeps its old index: with A, B, C in the column and B removed, A and C
        // become A, B, C again until B has closed. A row not found in the column goes to the end,
        // and the clamp covers a list that has become shorter.
        shown.insert(std::clamp(at < 0 ? int(shown.size()) : at, 0, int(shown.size())), row);
    }
    bool placed = true;
    // The column is compared with the wanted order first, so a refresh that changes only texts
    // does not take the layout apart.
    for (int i = 0; i < shown.size() && placed; ++i) {
        const QLayoutItem* item = sheet->column()->itemAt(i);
        placed = item && item->widget() == shown[i];
    }
    if (!placed) {
        // All the rows come out before any goes back, so that the indexes 0, 1, 2 used for
        // inserting are not shifted by rows still in their old places.
        for (TodoRow* row : shown) sheet->column()->removeWidget(row);
        for (int i = 0; i < shown.size(); ++i) sheet->column()->insertWidget(i, shown[i]);
    }
    order = now;
    // Rows are made without a parent and get one from the layout, so they are shown last; shown
    // earlier, a new one would be a window of its own.
    for (TodoRow* row : shown) row->setVisible(true);
}

void TodoPadView::within(int ms, const QEasingCurve& curve, const std::function<void()>& change) {
    // The outer timing is saved and put back, so calls may be nested. The timing holds only while
    // change runs, so the refresh has to happen inside it, through direct signals; one that came
    // later would find no timing and not animate.
    const std::optional<Change> outer = change_;
    change_ = Change{ms, curve};
    change();
    change_ = outer;
}

bool TodoPadView::rowsMoving() const {
    // Pointers are enough here because nothing alters the lists during the loop. The page turn is
    // not counted.
    for (const QList<TodoRow*>* rows : {&dayOrder_, &backlogOrder_, &dayLeaving_, &backlogLeaving_})
        for (const TodoRow* row : *rows)
            if (row->moving()) return true;
    for (const QAbstractButton* cell : cells_)
        if (static_cast<const DayCell*>(cell)->easing()) return true;
    return false;
}

void TodoPadView::settle() {
    // The braces copy the four lists, and that is needed: settling a leaving row runs its
    // callback, which removes the row from the member list in the middle of the loop.
    for (const QList<TodoRow*>& rows : {dayOrder_, backlogOrder_, dayLeaving_, backlogLeaving_})
        for (TodoRow* row : rows) row->settle();
    for (QAbstractButton* cell : cells_) static_cast<DayCell*>(cell)->settle();
}

void TodoPadView::endTurn() {
    flip_.stop();
    progress_ = 1;
    // Dropping the pictures frees them and also makes paintEvent stop drawing leaves. The real
    // pages, hidden by showPage, come back in the same step.
    from_ = to_ = QPixmap();
    pages_->show();
    update();
}

void TodoPadView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A hidden notepad moves nothing: every motion stands at its end.
    settle();
    // The turn is ended as well, since its pages would otherwise still be hidden when the notepad
    // is next opened.
    if (!from_.isNull() || flip_.state() == QAbstractAnimation::Running) endTurn();
}

void TodoPadView::refresh() {
    // A refresh set off by the updates made below returns here, so it cannot start matching rows
    // while the lists are half changed.
    if (refreshing_) return;
    refreshing_ = true;
    refreshDay();
    refreshBacklog();
    refreshing_ = false;
}

void TodoPadView::refreshWeek() {
    const QString today = TodoDays::today();
    for (int i = 0; i < cells_.size(); ++i) {
        QDate date = m_.weekStart().addDays(i);
        // A week start that yields no valid date would leave the cell blank, so today stands in.
        if (!date.isValid()) date = TodoDays::todayDate();
        const QString key = TodoDays::key(date);
        std::optional<std::pair<int, QEasingCurve>> ease;
        if (change_) ease = std::make_pair(change_->ms, change_->curve);
        // Keys are compared as text. The dot needs a day of today or later with something left, so
        // an unfinished past day shows none.
        static_cast<DayCell*>(cells_[i])->set(date, key, key == m_.day(), key == today, key < today,
                                              key >= today && s_.left(key) != 0, ease);
    }
}

// Rewrites the whole day page from the store and the model. The counts come from one reading of
// the page, so badge, rows, blank lines and the clear button agree with each other.
void TodoPadView::refreshDay() {
    const QString today = TodoDays::today();
    const QList<Todo> items = s_.page(m_.day());
    int left = 0;
    for (const Todo& t : items) left += t.done ? 0 : 1;
    const int total = int(items.size());
    const QDate date = TodoDays::dateOr(m_.day(), TodoDays::now());
    title_->setText(m_.day() == today ? QStringLiteral("Today") : dateText(date, QStringLiteral("EEEE")));
    dateLine_->setText(dateText(date, QStringLiteral("MMMMEEEEd")));

    // An empty page has nothing left either, so without this it would claim "All done".
    badge_->setVisible(total >= 1);
    PadLook badge = plainText(left != 0 ? QStringLiteral("%1 to do").arg(left) : QStringLiteral("All done"), 11,
                              QFont::Bold, [] { return QColor(Qt::white); });
    badge.fill = left != 0 ? PadLook::Fill::accent : PadLook::Fill::ink;
    badge.fillOpacity = 0.3;  // the secondary colour at 60 %
    badge.pad = QMargins(9, 4, 9, 4);
    badge_->setLook(badge);

    const bool onTop = m_.onTop();
    pin_->setLook(onTop ? PadParts::round(QStringLiteral("pin.fill"), 10, 22, [] { return QColor(Theme::accent()); })
                        : PadParts::round(QStringLiteral("pin"), 10, 22, [] { return Paper::ink(0.6); }));
    pin_->setToolTip(onTop ? QStringLiteral("Kept on top of other windows · click so other windows can cover it")
                           : QStringLiteral("Keep it on top of other windows"));
    refreshWeek();

    syncRows(dayRows_, dayOrder_, dayLeaving_, daySheet_, items, TodoRow::Kind::day, today);
    const bool writable = m_.day() >= today;
    // The writing line is taken out and put back behind the rows, including those still leaving:
    // with three rows and one closing it goes to index 4. This has to follow syncRows, which fills
    // both lists.
    daySheet_->column()->removeWidget(newRow_);
    daySheet_->column()->insertWidget(int(dayOrder_.size() + dayLeaving_.size()), newRow_);
    // Past pages can be read and ticked, but the line for adding to them is hidden.
    newRow_->setVisible(writable);
    newLine_->setPlaceholderText(QStringLiteral("Write a to-do, or hold %1 and say it").arg(m_.keyName()));
    QPalette pal = newLine_->palette();
    pal.setColor(QPalette::PlaceholderText, Paper::ink(0.35));
    newLine_->setPalette(pal);
    // Ruled blanks fill the page up to ten lines: three to-dos leave seven.
    daySheet_->setBlankLines(10 - total);

    const bool listening = m_.listening();
    talk_->setLook(PadParts::gradientCapsule(
        listening ? QStringLiteral("waveform") : QStringLiteral("mic.fill"), 11,
        listening ? QStringLiteral("Listening · tap %1 to add it").arg(m_.keyName()) : QStringLiteral("Say a to-do"),
        11.5));
    const int backlog = int(s_.backlog().size());
    backlogButton_->setVisible(backlog > 0);
    PadLook b;
    b.symbol = QStringLiteral("tray.full");
    b.symbolPx = 10.5;
    b.text = QStringLiteral("Backlog %1").arg(backlog);
    b.font = Paper::font(11.5, QFont::DemiBold);
    b.colour = deep;
    b.fill = PadLook::Fill::outline;
    b.pad = QMargins(10, 6, 10, 6);
    b.spacing = 5;
    backlogButton_->setLook(b);
    // Ticked to-dos are what remains of the total: five with two left gives "Clear 3 ticked".
    const int done = total - left;
    clear_->setVisible(done >= 1);
    clear_->setLook(
        plainText(QStringLiteral("Clear %1 ticked").arg(done), 11, QFont::DemiBold, [] { return Paper::ink(0.55); }));
}

void TodoPadView::refreshBacklog() {
    const QList<Todo> items = s_.backlog();
    // The day passed last has no effect on backlog rows; syncRows uses it only to mark carried
    // ones on the day page.
    syncRows(backlogRows_, backlogOrder_, backlogLeaving_, backlogSheet_, items, TodoRow::Kind::backlog,
             TodoDays::today());
    backlogSheet_->setBlankLines(12 - int(items.size()));
    allToday_->setEnabled(!items.isEmpty());
    allTomorrow_->setEnabled(!items.isEmpty());
}

QList<TodoRow*> TodoPadView::dayRows() const { return dayOrder_; }
QList<TodoRow*> TodoPadView::backlogRows() const { return backlogOrder_; }
int TodoPadView::dayBlankLines() const { return daySheet_->blankLines(); }
int TodoPadView::backlogBlankLines() const { return backlogSheet_->blankLines(); }

void TodoPadView::turn(bool backlog) { m_.setBacklog(backlog); }

void TodoPadView::showPage(bool backlog) {
    QWidget* leaving = pages_->currentWidget();
    // Out of sight there is nothing to animate, so the page is simply switched.
    if (!isVisible()) {
        pages_->setCurrentIndex(backlog ? 1 : 0);
        return;
    }
    settle();  // the leaves are pictured at rest
    // The order matters from here: the old page is pictured before the switch, and the new one
    // after it has been switched to, refreshed and settled. A picture taken earlier would show old
    // contents or half-closed rows for the whole turn.
    from_ = leaving->grab();
    pages_->setCurrentIndex(backlog ? 1 : 0);
    refresh();
    settle();
    to_ = pages_->currentWidget()->grab();
    toBacklog_ = backlog;
    progress_ = 0;
    // The pages are hidden so that the leaves painted by this widget are not covered by them.
    // endTurn shows them again.
    pages_->hide();
    // A turn asked for during another one starts over from the beginning with the new pictures.
    flip_.stop();
    flip_.start();
}

void TodoPadView::keyPressEvent(QKeyEvent* event) {
    // Escape closes the notepad from wherever the focus is in it (the text fields leave the key to us).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // The key counts as handled even without a callback, so it does not travel on to the
        // window, which has its own Escape handling.
        if (m_.onClose) m_.onClose();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TodoPadView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // refreshDay copies an ink colour into the text field's palette, so a change of light or dark
    // needs a refresh as well as a repaint.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) refresh();
}

void TodoPadView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(r, 16, 16);
    // Sheet, rings and leaves stay within the rounded corners, even when a leaf's perspective
    // makes it wider than the page.
    p.setClipPath(shape);
    p.fillPath(shape, Paper::sheet());

    // The rings: eleven spread evenly between the side margins, each punched through the sheet.
    const double left = 18, width = r.width() - 36, slot = width / 11;
    for (int i = 0; i < 11; ++i) {
        const double cx = left + slot * (i + 0.5);
        const QRectF ring(cx - 2.5, 2, 5, 14);
        QLinearGradient g(ring.topLeft(), ring.bottomLeft());
        g.setColorAt(0, QColor(128, 128, 128, 89));
        g.setColorAt(1, QColor(128, 128, 128, 191));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(ring, 2.5, 2.5);
        p.setBrush(QColor(0, 0, 0, 64));
        // The hole begins one pixel below the ring's lower end and is one pixel wider than the
        // ring.
        p.drawEllipse(QRectF(cx - 3, ring.bottom() - 3 + 4, 6, 6));
    }

    if (flip_.state() == QAbstractAnimation::Running && !from_.isNull()) {
        // The leaving leaf swings away over the top edge while the other swings in from the other side.
        const QPointF at = pages_->geometry().topLeft();
        // The signs decide the direction. Towards the backlog the old leaf goes from 0 to -90
        // while the new one comes from 90 to 0; turning back mirrors both.
        const double in = toBacklog_ ? 90 : -90, out = toBacklog_ ? -90 : 90;
        const double e = progress_;
        auto leaf = [&](const QPixmap& pm, double angle, double opacity) {
            // At 90 degrees a leaf is edge-on and has no height to draw, which is the case for the
            // entering leaf at the very start.
            if (std::abs(angle) >= 90) return;
            p.save();
            p.translate(at);
            // The transform is combined with the translation above, so the leaf pivots about the
            // top edge of the pages, below the ring strip, and not the top of the widget.
            p.setTransform(PageTurn::transform(angle, pm.deviceIndependentSize()), true);
            p.setOpacity(opacity);
            p.drawPixmap(0, 0, pm);
            p.restore();
        };
        // Both leaves are drawn throughout. At progress 0.25 the old one stands at 22.5 degrees
        // with opacity 0.75 and the new one at 67.5 with 0.25, apart from the sign.
        leaf(from_, out * e, 1 - e);
        leaf(to_, in * (1 - e), e);
    }
    // The clip is lifted so that it does not roughen the border's outer edge. The inset of 0.75 is
    // half the pen, and the radius shrinks by the same amount, 16 to 15.25, to stay parallel with
    // the corner.
    p.setClipping(false);
    p.setPen(QPen(ArsenalLayout::blue(), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(0.75, 0.75, -0.75, -0.75), 15.25, 15.25);
}
