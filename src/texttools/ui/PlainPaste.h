#pragma once
// An invisible helper placed beside a text editor: once in a window it makes every editable rich-text
// editor of that window plain text only, so that pasted text keeps neither colours, highlights nor
// pictures. Text already there keeps its characters and fonts but loses its background colour and takes
// the palette's text colour. Read-only views are never touched. Event loop only.
#include <QList>
#include <QWidget>

class QTextEdit;

class PlainPaste : public QWidget {
    Q_OBJECT
public:
    explicit PlainPaste(QWidget* parent = nullptr);

    // Makes the window's editable editors plain; does nothing outside a window.
    void fix();
    // The text editors among `widgets` and their descendants, depth first; an editor's own children are
    // not searched.
    static QList<QTextEdit*> all(const QList<QWidget*>& widgets);

protected:
    bool event(QEvent* event) override;
};
