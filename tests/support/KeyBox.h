#pragma once
// The desktop tests' own target: a text box that also notes every key press it receives (a chord may
// type nothing yet still arrive).
#include <QKeyEvent>
#include <QList>
#include <QPlainTextEdit>

class KeyBox : public QPlainTextEdit {
public:
    QList<int> presses;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        presses.append(event->key());
        QPlainTextEdit::keyPressEvent(event);
    }
};
