#pragma once
// A crux laid out in the tools page's crux card: the TL;DR, the key points with round bullets and, when
// there are any, a "TO DO" list with empty boxes (drawn only: they cannot be ticked).
#include <QColor>
#include <QWidget>

#include "cleanup/CruxNotes.h"

class QLabel;

class CruxBody : public QWidget {
    Q_OBJECT
public:
    CruxBody(const CruxNotes& notes, const QColor& ink, QWidget* parent = nullptr);
    QLabel* tldr() const { return tldr_; }
    // Whether the "TO DO" heading is there.
    bool hasToDo() const { return todo_ != nullptr; }

private:
    QLabel* tldr_;
    QLabel* todo_ = nullptr;
};
