#include "texttools/ui/ToolLabels.h"

#include <QHBoxLayout>
#include <QHash>
#include <QPainter>
#include <QVBoxLayout>

#include "look/Symbol.h"
#include "look/TextLook.h"
#include "look/Theme.h"

namespace {

class Hairline final : public QWidget {
public:
    explicit Hairline(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Theme::line().resolve()); }
};

class SymbolView final : public QWidget {
public:
    SymbolView(const QString& name, int size, const QColor& colour, QWidget* parent)
        : QWidget(parent), name_(name), colour_(colour) {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        Symbol::draw(p, ToolLabels::iconName(name_), rect(), colour_);
    }

private:
    QString name_;
    QColor colour_;
};

}  // namespace

namespace ToolLabels {

QString iconName(const QString& symbol) {
    static const QHash<QString, QString> names = {
        {"scope", "find-location-symbolic"},
        {"checkmark.seal", "emblem-ok-symbolic"},
        {"checkmark.seal.fill", "emblem-ok-symbolic"},
        {"checkmark", "object-select-symbolic"},
        {"doc.on.doc", "edit-copy-symbolic"},
        {"doc.on.clipboard", "edit-paste-symbolic"},
        {"xmark", "window-close-symbolic"},
        {"arrow.up", "go-up-symbolic"},
        {"globe", "web-browser-symbolic"},
        {"square", "checkbox-symbolic"},
        {"trash", "user-trash-symbolic"},
        {"chevron.up", "pan-up-symbolic"},
        {"chevron.down", "pan-down-symbolic"},
        {"mic", "audio-input-microphone-symbolic"},
        {"arrow.left.arrow.right", "object-flip-horizontal-symbolic"},
        {"arrow.uturn.left", "edit-undo-symbolic"},
        {"text.cursor", "insert-text-symbolic"},
    };
    return names.value(symbol, symbol);
}

QLabel* label(const QString& text, int size, QFont::Weight weight, Tone tone, bool wrap, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setFont(TextLook::font(size, weight));
    l->setWordWrap(wrap);
    if (tone == Tone::secondary) TextLook::setColor(l, TextLook::secondary(l));
    if (tone == Tone::tertiary) TextLook::setColor(l, TextLook::tertiary(l));
    return l;
}

QLabel* coloured(const QString& text, int size, QFont::Weight weight, const QColor& colour, bool wrap,
                 QWidget* parent) {
    QLabel* l = label(text, size, weight, Tone::primary, wrap, parent);
    TextLook::setColor(l, colour);
    return l;
}

QLabel* caps(const QString& text, int size, QFont::Weight weight, double spacing, QWidget* parent) {
    QLabel* l = label(text, size, weight, Tone::secondary, false, parent);
    QFont f = l->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    l->setFont(f);
    return l;
}

void selectable(QLabel* label) {
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setCursor(Qt::IBeamCursor);
}

QLabel* title(const QString& text, int size, QWidget* parent) {
    QLabel* l = label(text, size, QFont::DemiBold, Tone::primary, true, parent);
    QFont f = l->font();
    f.setStyleHint(QFont::Serif);
    f.setFamilies({QStringLiteral("serif")});
    l->setFont(f);
    return l;
}

QWidget* symbol(const QString& name, int size, const QColor& colour, QWidget* parent) {
    return new SymbolView(name, size, colour, parent);
}

QWidget* rule(QWidget* parent) { return new Hairline(parent); }

QWidget* bulletRow(QWidget* mark, int markTop, QLabel* text, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    auto* holder = new QVBoxLayout;
    holder->setContentsMargins(0, markTop, 0, 0);
    holder->addWidget(mark);
    holder->addStretch(1);
    h->addLayout(holder);
    h->addWidget(text, 1);
    return row;
}

}  // namespace ToolLabels
