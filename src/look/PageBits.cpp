#include "look/PageBits.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "look/Card.h"
#include "look/FocusRing.h"
#include "look/TextLook.h"
#include "look/Theme.h"

namespace {

// A label whose colour follows the appearance.
class ToneLabel : public QLabel {
public:
    ToneLabel(const QString& text, PageBits::Tone tone, QWidget* parent) : QLabel(text, parent), tone_(tone) {
        setTextFormat(Qt::PlainText);
        recolour();
    }

protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::ParentChange || event->type() == QEvent::ApplicationPaletteChange) recolour();
        QLabel::changeEvent(event);
    }

private:
    void recolour() {
        if (tone_ == PageBits::Tone::secondary)
            TextLook::setColor(this, TextLook::secondary(this));
        else if (tone_ == PageBits::Tone::accent)
            TextLook::setColor(this, Theme::accent().resolve());
    }
    PageBits::Tone tone_;
};

class Rule : public QWidget {
public:
    explicit Rule(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Theme::line().resolve());
    }
};

}  // namespace

namespace PageBits {

QLabel* label(const QString& text, int size, QFont::Weight weight, Tone tone, bool wrap, QWidget* parent) {
    auto* l = new ToneLabel(text, tone, parent);
    l->setFont(TextLook::font(size, weight));
    l->setWordWrap(wrap);
    return l;
}

QLabel* title(const QString& text, int size, QWidget* parent) {
    QLabel* l = label(text, size, QFont::DemiBold, Tone::primary, false, parent);
    QFont font = l->font();
    font.setStyleHint(QFont::Serif);
    font.setFamilies({QStringLiteral("serif")});
    l->setFont(font);
    return l;
}

QWidget* card(QWidget* content, int padding, QWidget* parent) {
    auto* inner = new QWidget;
    auto* layout = new QVBoxLayout(inner);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->addWidget(content);
    return Card::wrap(inner, parent);
}

QVBoxLayout* column(QWidget* page, const QMargins& margins, int spacing) {
    auto* outer = new QHBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* inner = new QWidget(page);
    inner->setMaximumWidth(900 + margins.left() + margins.right());
    inner->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    outer->addStretch(1);
    outer->addWidget(inner, 1000, Qt::AlignTop);
    outer->addStretch(1);
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(margins);
    col->setSpacing(spacing);
    return col;
}

QString plainTip(const QString& text) {
    return QStringLiteral("<html><p style='white-space:pre-wrap'>") + text.toHtmlEscaped() +
           QStringLiteral("</p></html>");
}

QWidget* rule(QWidget* parent) { return new Rule(parent); }

QWidget* scrolling(QWidget* page, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    // Tab moves between the page's controls, scrolling to each; the scroller itself shows no focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    page->setAutoFillBackground(false);
    scroll->setWidget(page);
    return scroll;
}

}  // namespace PageBits
