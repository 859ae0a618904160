#include "window/ui/Sidebar.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

#include "look/FocusRing.h"
#include "look/Symbol.h"
#include "look/TabAccessible.h"
#include "look/TextLook.h"
#include "look/Theme.h"

namespace {

constexpr int kRowPadX = 10, kRowPadY = 8, kIconWidth = 18, kRowSpacing = 10;

void fillRounded(QPainter& p, const QRect& rect, double radius, const QColor& colour) {
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect), radius, radius);
    p.fillPath(box, colour);
}

// The logo: a rounded accent square with a white waveform.
class Logo : public QWidget {
public:
    explicit Logo(QWidget* parent) : QWidget(parent) { setFixedSize(30, 30); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        fillRounded(p, rect(), 8, Theme::accent().resolve());
        // Seven bars, tallest in the middle, like a voice level.
        const double heights[] = {0.25, 0.45, 0.7, 0.9, 0.6, 0.4, 0.2};
        const double barWidth = 2, gap = 1.5, span = 7 * barWidth + 6 * gap;
        double x = (width() - span) / 2;
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        for (double h : heights) {
            const double bar = h * 16;
            p.drawRoundedRect(QRectF(x, (height() - bar) / 2, barWidth, bar), 1, 1);
            x += barWidth + gap;
        }
    }
};

// "On this computer only": what the program promises about the user's data, on a soft accent card.
class PrivacyNote : public QWidget {
public:
    explicit PrivacyNote(QWidget* parent) : QWidget(parent) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(4);
        auto* head = new QHBoxLayout;
        head->setSpacing(4);
        auto* icon = new QLabel(this);
        icon->setPixmap(Symbol::icon(QStringLiteral("changes-prevent-symbolic")).pixmap(12, 12));
        auto* title = new QLabel(QStringLiteral("On this computer only"), this);
        title->setFont(TextLook::font(12, QFont::DemiBold));
        title->setWordWrap(true);
        head->addWidget(icon, 0, Qt::AlignTop);
        head->addWidget(title, 1);
        column->addLayout(head);
        text_ = new QLabel(
            QStringLiteral("Your voice, words and recordings never go online. No account. Works offline."), this);
        text_->setFont(TextLook::font(11));
        text_->setWordWrap(true);
        TextLook::setColor(text_, TextLook::secondary(this));
        column->addWidget(text_);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        fillRounded(p, rect(), 10, Theme::accentSoft().resolve());
    }
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::PaletteChange) TextLook::setColor(text_, TextLook::secondary(this));
        QWidget::changeEvent(event);
    }

private:
    QLabel* text_;
};

}  // namespace

// A row as screen readers see it: a page tab named by its whole title ("&" included), selected while its
// page is the one shown.
QAccessibleInterface* sidebarRowAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("SidebarRow"))
        if (auto* row = qobject_cast<SidebarRow*>(object))
            return new TabAccessible(
                row, [row] { return Panes::raw(row->pane()); }, [row] { return row->current(); });
    return nullptr;
}

SidebarRow::SidebarRow(Pane pane, QWidget* parent) : QAbstractButton(parent), pane_(pane) {
    static const bool factory = [] {
        QAccessible::installFactory(sidebarRowAccessible);
        return true;
    }();
    (void)factory;
    setText(Panes::raw(pane));
    // "Proofread & Crux" is a title, not a mnemonic: no Alt shortcut is taken from its "&".
    setShortcut(QKeySequence());
    setAccessibleName(Panes::raw(pane));
    setFont(TextLook::font(14));
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the current page's row; the arrows move between rows, Return or Space opens one.
    setFocusPolicy(Qt::ClickFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SidebarRow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            click();
            return;
        case Qt::Key_Up:
        case Qt::Key_Down:
            emit step(event->key() == Qt::Key_Down ? 1 : -1);
            return;
        default:
            QAbstractButton::keyPressEvent(event);
    }
}

void SidebarRow::setCurrent(bool current) {
    if (current_ == current) return;
    current_ = current;
    setFocusPolicy(current ? Qt::TabFocus : Qt::ClickFocus);
    setFont(TextLook::font(14, current ? QFont::DemiBold : QFont::Normal));
    update();
}

QSize SidebarRow::sizeHint() const {
    const QFontMetrics m(TextLook::font(14, QFont::DemiBold));
    return QSize(kRowPadX * 2 + kIconWidth + kRowSpacing + m.horizontalAdvance(text()),
                 kRowPadY * 2 + qMax(m.height(), kIconWidth));
}

void SidebarRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (current_) fillRounded(p, rect(), 8, Theme::card().resolve());
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = palette().color(QPalette::WindowText);
    const QRect inner = rect().adjusted(kRowPadX, kRowPadY, -kRowPadX, -kRowPadY);
    const int iconSize = qMin(kIconWidth, inner.height());
    Symbol::draw(
        p, Panes::icon(pane_),
        QRect(inner.left() + (kIconWidth - iconSize) / 2, inner.center().y() - iconSize / 2 + 1, iconSize, iconSize),
        ink);
    p.setPen(ink);
    p.setFont(font());
    p.drawText(inner.adjusted(kIconWidth + kRowSpacing, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    FocusRing::draw(p, *this, QRectF(rect()), 8);
}

Sidebar::Sidebar(Pane current, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    // The window's title bar is the desktop's, above the sidebar: no room kept for buttons drawn in it,
    // so every row and the whole privacy note fit the smallest window.
    column->setContentsMargins(16, 28, 16, 18);
    column->setSpacing(4);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->setContentsMargins(0, 0, 0, 22);
    header->addWidget(new Logo(this));
    auto* name = new QLabel(QStringLiteral("Parlune"), this);
    QFont serif = TextLook::font(21, QFont::Bold);
    serif.setFamilies({QStringLiteral("serif")});
    serif.setStyleHint(QFont::Serif);
    name->setFont(serif);
    header->addWidget(name, 1);
    column->addLayout(header);

    for (Pane pane : Panes::all()) {
        auto* row = new SidebarRow(pane, this);
        row->setCurrent(pane == current);
        connect(row, &QAbstractButton::clicked, this, [this, pane] { emit picked(pane); });
        connect(row, &SidebarRow::step, this, [this, row](int by) {
            const int at = rows_.indexOf(row) + by;
            if (at >= 0 && at < rows_.size()) rows_[at]->setFocus(Qt::TabFocusReason);
        });
        rows_.append(row);
        column->addWidget(row);
    }
    column->addStretch(1);
    column->addWidget(new PrivacyNote(this));

    int widest = 0;
    for (const SidebarRow* r : rows_) widest = std::max(widest, r->sizeHint().width());
    const QMargins margins = column->contentsMargins();
    setFixedWidth(std::max(designWidth, widest + margins.left() + margins.right()));
}

QSize Sidebar::minimumSizeHint() const {
    const QSize least = QWidget::minimumSizeHint();
    return QSize(least.width(), std::max(least.height(), layout()->totalHeightForWidth(minimumWidth())));
}

SidebarRow* Sidebar::row(Pane pane) const {
    for (SidebarRow* r : rows_)
        if (r->pane() == pane) return r;
    return nullptr;
}

void Sidebar::setCurrent(Pane pane) {
    // The focus follows the current page, as in a row of tabs: a row left focused behind a page opened by
    // a shortcut or a request would show its ring beside the current row's fill, two rows lit at once.
    bool focused = false;
    for (SidebarRow* r : rows_) {
        focused = focused || r->hasFocus();
        r->setCurrent(r->pane() == pane);
    }
    if (SidebarRow* now = row(pane); focused && now && !now->hasFocus()) now->setFocus(Qt::OtherFocusReason);
}

void Sidebar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::sidebar().resolve());
}
