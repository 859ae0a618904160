#include "look/layout/LayoutCheck.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QLabel>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <QToolButton>
#include <QWidget>
#include <algorithm>

#include "look/Card.h"

namespace LayoutCheck {

namespace {

// Sub-pixel rounding in the layouts is not a cut.
constexpr int slack = 1;

QString textOf(const QWidget* w) {
    if (auto* label = qobject_cast<const QLabel*>(w)) return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(w)) return button->text();
    return {};
}

bool shown(const QWidget* w, const QWidget* root) { return w->isVisibleTo(root) && w->width() > 0 && w->height() > 0; }

// The scroll area whose content `w` is, if any: such a widget may be taller than what shows of it.
const QAbstractScrollArea* scrolledBy(const QWidget* w) {
    const QWidget* viewport = w->parentWidget();
    if (!viewport) return nullptr;
    return qobject_cast<const QAbstractScrollArea*>(viewport->parentWidget());
}

QString plain(QString text, bool rich) {
    if (rich) {
        QTextDocument doc;
        doc.setHtml(text);
        text = doc.toPlainText();
    }
    text.replace(u'\n', u' ');
    return text.simplified();
}

// What a label needs, beyond what it has; empty when its text fits.
QString labelNeed(const QLabel* label) {
    if (label->text().isEmpty()) return {};
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    const QRect room = label->contentsRect();
    if (label->wordWrap()) {
        const int need = label->heightForWidth(label->width());
        if (need > label->height() + slack)
            return QStringLiteral("needs %1 px of height, has %2").arg(need).arg(label->height());
        // A word longer than the line overflows it rather than breaking.
        const QFontMetrics m(label->font());
        for (const QString& word : plain(label->text(), rich).split(u' ', Qt::SkipEmptyParts)) {
            const int wide = m.horizontalAdvance(word) + label->margin() * 2;
            if (wide > room.width() + slack)
                return QStringLiteral("the word \"%1\" needs %2 px, has %3").arg(word).arg(wide).arg(room.width());
        }
        return {};
    }
    const QSize need = label->sizeHint();
    if (need.width() > label->width() + slack)
        return QStringLiteral("needs %1 px of width, has %2").arg(need.width()).arg(label->width());
    if (need.height() > label->height() + slack && label->minimumSizeHint().height() > label->height() + slack)
        return QStringLiteral("needs %1 px of height, has %2").arg(need.height()).arg(label->height());
    return {};
}

// Words in a card keep clear of its edge: the card's hairline is drawn over its content and its corners
// are rounded away, so words that reach the edge are crossed or cut there.
constexpr int edgeRoom = 4;

// The card `w` is drawn in, unless a scroll area between them may move it under the card's edge.
const CardBox* cardOf(const QWidget* w, const QWidget* root) {
    for (const QWidget* at = w->parentWidget(); at; at = at->parentWidget()) {
        if (auto* card = qobject_cast<const CardBox*>(at)) return card;
        if (at == root || qobject_cast<const QAbstractScrollArea*>(at)) return nullptr;
    }
    return nullptr;
}

// Where a label's words are drawn: laid out in its contents less its margin, as it aligns them.
QRect wordsBox(const QLabel* label, bool rich) {
    const int m = label->margin();
    const QRect room = label->contentsRect().adjusted(m, m, -m, -m);
    if (rich) return room;
    int flags = int(QStyle::visualAlignment(label->layoutDirection(), label->alignment()));
    if (label->wordWrap()) flags |= Qt::TextWordWrap;
    return QFontMetrics(label->font()).boundingRect(room, flags, label->text());
}

QString edgeOf(const QLabel* label, const QWidget* root) {
    if (label->text().isEmpty()) return {};
    const CardBox* card = cardOf(label, root);
    if (!card) return {};
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    const QRect words = wordsBox(label, rich).translated(label->mapTo(card, QPoint(0, 0)));
    QPainterPath inside;
    inside.addRoundedRect(QRectF(card->rect()).adjusted(edgeRoom, edgeRoom, -edgeRoom, -edgeRoom),
                          Card::radius - edgeRoom, Card::radius - edgeRoom);
    if (inside.contains(QRectF(words))) return {};
    return QStringLiteral("its words reach the edge of its card (they fill %1 × %2 at %3, %4 of its %5 × %6)")
        .arg(words.width())
        .arg(words.height())
        .arg(words.x())
        .arg(words.y())
        .arg(card->width())
        .arg(card->height());
}

// What a push button needs for its text and icon inside the style's (or its style sheet's) padding;
// the style's wider minimum for text buttons is a look, not room the text needs.
QSize pushButtonNeed(const QPushButton* button) {
    QStyleOptionButton opt;
    opt.initFrom(button);
    opt.features = button->isFlat() ? QStyleOptionButton::Flat : QStyleOptionButton::None;
    if (button->menu()) opt.features |= QStyleOptionButton::HasMenu;
    opt.icon = button->icon();
    opt.iconSize = button->iconSize();
    const QFontMetrics m(button->font());
    int w = m.horizontalAdvance(button->text());
    int h = m.height();
    if (!button->icon().isNull()) {
        w += button->iconSize().width() + 4;
        h = std::max(h, button->iconSize().height());
    }
    return button->style()->sizeFromContents(QStyle::CT_PushButton, &opt, QSize(w, h), button);
}

QString buttonNeed(const QAbstractButton* button) {
    if (button->text().isEmpty()) return {};
    // A button that paints itself says what it needs through its size hints.
    const QSize need =
        qobject_cast<const QPushButton*>(button) && button->metaObject() == &QPushButton::staticMetaObject
            ? pushButtonNeed(static_cast<const QPushButton*>(button))
        : qobject_cast<const QToolButton*>(button) ? button->sizeHint()
        // One that names no least size needs the size it asks for.
        : button->minimumSizeHint().isValid() ? button->minimumSizeHint()
                                              : button->sizeHint();
    if (need.width() > button->width() + slack)
        return QStringLiteral("needs %1 px of width, has %2").arg(need.width()).arg(button->width());
    if (need.height() > button->height() + slack)
        return QStringLiteral("needs %1 px of height, has %2").arg(need.height()).arg(button->height());
    return {};
}

// The first parent that shows only part of `w`.
QString cutBy(const QWidget* w, const QWidget* root) {
    QRect area = w->rect();
    for (const QWidget* at = w; at != root && at->parentWidget(); at = at->parentWidget()) {
        const QWidget* parent = at->parentWidget();
        area.translate(at->pos());
        QRect room = parent->rect();
        // Content scrolled out of sight is not cut. Sideways only a strip that always scrolls may
        // run past its side: a page that needs sideways scrolling is too wide.
        if (const QAbstractScrollArea* scroll = scrolledBy(at)) {
            if (scroll->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
                room.setTop(std::min(room.top(), area.top()));
                room.setBottom(std::max(room.bottom(), area.bottom()));
            }
            if (scroll->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn) {
                room.setLeft(std::min(room.left(), area.left()));
                room.setRight(std::max(room.right(), area.right()));
            }
        }
        const bool scrolled = scrolledBy(at) != nullptr;
        if (!room.adjusted(-slack, -slack, slack, slack).contains(area))
            return QStringLiteral("cut by %1 (its %2 × %3 at %4, %5 in %6 × %7)")
                .arg(describe(parent, root))
                .arg(area.width())
                .arg(area.height())
                .arg(area.x())
                .arg(area.y())
                .arg(room.width())
                .arg(room.height());
        // Only what shows in the scroll area's window is judged further up; nothing of it shows when it
        // is scrolled out of sight.
        area = area.intersected(scrolled ? parent->rect() : room);
        if (area.isEmpty()) return {};
    }
    return {};
}

// Where `w` stands among the children of `ancestor`: the index of the child that holds it.
int branchIndex(const QWidget* ancestor, const QWidget* w) {
    const QObject* at = w;
    while (at && at->parent() != ancestor) at = at->parent();
    return at ? ancestor->children().indexOf(const_cast<QObject*>(at)) : -1;
}

bool isAncestor(const QWidget* a, const QWidget* b) { return a->isAncestorOf(b); }

QRect inRoot(const QWidget* w, const QWidget* root) { return QRect(w->mapTo(root, QPoint(0, 0)), w->size()); }

// A widget that paints over what lies under it: one that fills its background, or a control or view
// of its own kind with no visible children (a plain container, or an empty one, draws nothing).
bool paints(const QWidget* w, const QWidget* root) {
    // A see-through decoration laid over content (a ring round a panel) lets the clicks through too.
    if (w->testAttribute(Qt::WA_TransparentForMouseEvents) && w->testAttribute(Qt::WA_TranslucentBackground))
        return false;
    if (w->autoFillBackground() || w->testAttribute(Qt::WA_StyledBackground)) return true;
    if (w->metaObject() == &QWidget::staticMetaObject) return false;
    for (const QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (shown(child, root)) return false;
    return true;
}

bool onTop(const QWidget* w) { return w->inherits("QWindowContainer") || w->testAttribute(Qt::WA_NativeWindow); }

QString coveredBy(const QWidget* w, const QList<QWidget*>& all, const QWidget* root) {
    const QRect mine = inRoot(w, root).adjusted(slack, slack, -slack, -slack);
    for (const QWidget* other : all) {
        if (other == w || isAncestor(other, w) || isAncestor(w, other) || !paints(other, root)) continue;
        if (!inRoot(other, root).intersects(mine)) continue;
        // Which of the two is drawn later, where their branches meet.
        const QWidget* common = other->parentWidget();
        while (common && !common->isAncestorOf(w)) common = common->parentWidget();
        if (!common) continue;
        // A window of its own inside the widget (a video's) is drawn over every widget, whatever their order.
        if (onTop(other) || branchIndex(common, other) > branchIndex(common, w))
            return QStringLiteral("covered by ") + describe(other, root);
    }
    return {};
}

// The texts a graphics view paints (a chart's axis labels), measured with the font each is painted in:
// none shortened with "…" to fit, none running into another, none past the view's edge.
void paintedTexts(const QGraphicsView* view, const QWidget* root, QStringList& out) {
    if (!view->scene()) return;
    const QString where = describe(view, root);
    QList<std::pair<QRect, QString>> drawn;
    for (const QGraphicsItem* item : view->scene()->items()) {
        const auto* text = dynamic_cast<const QGraphicsTextItem*>(item);
        if (!text || !text->isVisible()) continue;
        const QString words = text->toPlainText().trimmed();
        if (words.isEmpty()) continue;
        const QRectF box = text->sceneBoundingRect();
        const double wide = QFontMetricsF(text->font()).horizontalAdvance(words);
        const QRect painted =
            view->mapFromScene(QRectF(box.center().x() - wide / 2, box.top(), wide, box.height())).boundingRect();
        const QString named = QStringLiteral("%1: painted \"%2\"").arg(where, words);
        if (words.endsWith(QStringLiteral("...")) || words.endsWith(u'…'))
            out << named + QStringLiteral(": shortened to fit its room");
        else if (!view->viewport()->rect().adjusted(-slack, -slack, slack, slack).contains(painted))
            out << named + QStringLiteral(": runs past the edge of its view");
        for (const auto& [other, otherWords] : drawn)
            if (other.adjusted(slack, slack, -slack, -slack).intersects(painted))
                out << named + QStringLiteral(": runs into \"%1\"").arg(otherWords);
        drawn.append({painted, words});
    }
}

}  // namespace

QString describe(const QWidget* widget, const QWidget* root) {
    QString name = widget->objectName();
    if (name.isEmpty()) name = widget->accessibleName();
    if (name.isEmpty()) name = QString::fromLatin1(widget->metaObject()->className());
    const QString text = textOf(widget);
    if (!text.isEmpty() && text != name) name += QStringLiteral(" \"") + plain(text, Qt::mightBeRichText(text)) + u'"';
    QStringList chain;
    for (const QWidget* at = widget->parentWidget(); at && at != root; at = at->parentWidget()) {
        const QString own = at->objectName();
        if (!own.isEmpty()) {
            chain.prepend(own);
            break;  // a named part is enough to find it
        }
    }
    return chain.isEmpty() ? name : chain.join(QStringLiteral(" › ")) + QStringLiteral(" › ") + name;
}

QStringList clipped(const QWidget* root) {
    QStringList out;
    QList<QWidget*> all;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (shown(w, root)) all << w;
    for (const QWidget* w : all) {
        QString why;
        if (auto* label = qobject_cast<const QLabel*>(w)) {
            why = labelNeed(label);
            if (why.isEmpty()) why = edgeOf(label, root);
        }
        else if (auto* button = qobject_cast<const QAbstractButton*>(w))
            why = buttonNeed(button);
        else if (!w->layout() && w->hasHeightForWidth() && !qobject_cast<const QAbstractScrollArea*>(w)) {
            // A widget that paints its own wrapped words says through its height for a width what they
            // need (a card's description at a larger font takes a line more).
            const int need = w->heightForWidth(w->width());
            if (need > w->height() + slack)
                out << describe(w, root) + QStringLiteral(": needs %1 px of height, has %2").arg(need).arg(w->height());
            continue;
        } else
            continue;
        if (textOf(w).isEmpty() && why.isEmpty()) continue;
        if (why.isEmpty()) why = cutBy(w, root);
        if (why.isEmpty()) why = coveredBy(w, all, root);
        if (!why.isEmpty()) out << describe(w, root) + QStringLiteral(": ") + why;
    }
    for (const QWidget* w : all)
        if (auto* view = qobject_cast<const QGraphicsView*>(w)) paintedTexts(view, root, out);
    return out;
}

}  // namespace LayoutCheck
