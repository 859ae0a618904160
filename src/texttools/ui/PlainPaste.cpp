#include "texttools/ui/PlainPaste.h"

#include <QEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

namespace {

QList<QWidget*> childWidgets(QWidget* widget) { return widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly); }

void makePlain(QTextEdit* edit) {
    if (!edit->acceptRichText()) return;
    edit->setAcceptRichText(false);
    const QColor label = edit->palette().color(QPalette::Text);
    edit->setTextColor(label);
    if (!edit->document()->isEmpty()) {
        QTextCursor all(edit->document());
        all.select(QTextCursor::Document);
        QTextCharFormat format;
        format.setForeground(label);
        // Only the colours change; fonts and sizes of the text stay.
        all.mergeCharFormat(format);
        QTextCursor cursor(edit->document());
        for (QTextBlock block = edit->document()->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                QTextFragment fragment = it.fragment();
                if (!fragment.charFormat().hasProperty(QTextFormat::BackgroundBrush)) continue;
                QTextCharFormat f = fragment.charFormat();
                f.clearProperty(QTextFormat::BackgroundBrush);
                cursor.setPosition(fragment.position());
                cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
                cursor.setCharFormat(f);
            }
    }
    QTextCharFormat typing = edit->currentCharFormat();
    typing.setForeground(label);
    edit->setCurrentCharFormat(typing);
}

}  // namespace

PlainPaste::PlainPaste(QWidget* parent) : QWidget(parent) {
    setFixedSize(0, 0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QList<QTextEdit*> PlainPaste::all(const QList<QWidget*>& widgets) {
    QList<QTextEdit*> out;
    for (QWidget* widget : widgets) {
        if (auto* edit = qobject_cast<QTextEdit*>(widget))
            out << edit;
        else
            out << all(childWidgets(widget));
    }
    return out;
}

void PlainPaste::fix() {
    QWidget* top = window();
    if (!top || top == this) return;
    const QList<QTextEdit*> found =
        qobject_cast<QTextEdit*>(top) ? QList<QTextEdit*>{qobject_cast<QTextEdit*>(top)} : all(childWidgets(top));
    for (QTextEdit* edit : found)
        if (!edit->isReadOnly()) makePlain(edit);
}

bool PlainPaste::event(QEvent* event) {
    // Once the view tree is in place, after the current layout pass.
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)
        QTimer::singleShot(0, this, &PlainPaste::fix);
    return QWidget::event(event);
}
