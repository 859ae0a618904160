#pragma once
// The small pieces both notepad pages are built of: the painted button (a capsule, a gradient capsule,
// a round button, a plain label), the editable text of one to-do, the ruled blank line and the lined
// sheet with its margin.
#include <QAbstractButton>
#include <QLineEdit>
#include <QMargins>
#include <QScrollArea>
#include <QVBoxLayout>
#include <functional>

struct PadLook {
    enum class Fill { none, gradient, accent, ink7, ink, outline };
    QString symbol;
    double symbolPx = 0;
    QString text;
    QFont font;
    std::function<QColor()> colour;  // text and symbol, read at each drawing
    Fill fill = Fill::none;
    double fillOpacity = 1;  // Fill::ink: its opacity
    QMargins pad;
    int spacing = 0;
    int round = 0;  // a round button of this diameter on a faint circle
};

class PadButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit PadButton(PadLook look, QWidget* parent = nullptr);
    void setLook(PadLook look);
    const PadLook& look() const { return look_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    PadLook look_;
};

// One to-do's editable text in the handwriting face. Edits go back through `commit` as they are typed
// (trimmed, when not empty); an emptied field commits the empty text when it loses the focus, which
// removes the to-do; Return commits the text as it stands.
class TodoLine final : public QLineEdit {
    Q_OBJECT
public:
    explicit TodoLine(QWidget* parent = nullptr);
    std::function<void(const QString&)> commit;
    // The stored text and tick; the typed text stays while the field has the focus.
    void setStored(const QString& text, bool done);
    const QString& stored() const { return stored_; }

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void send(const QString& text);
    QString stored_;
    bool done_ = false;
    bool first_ = true;
};

// A clear line 30 px high with the rule at its bottom.
class RuledLine : public QWidget {
public:
    explicit RuledLine(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

// The lined sheet: a scrolled column without scroll bars over the margin line, which stays put.
class Sheet final : public QWidget {
public:
    explicit Sheet(QWidget* parent = nullptr);
    QVBoxLayout* column() const { return column_; }
    QScrollArea* scroll() const { return scroll_; }
    // Keeps `count` blank ruled lines at the end of the column.
    void setBlankLines(int count);
    int blankLines() const { return int(blanks_.size()); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QScrollArea* scroll_;
    QVBoxLayout* column_;
    QList<RuledLine*> blanks_;
};

namespace PadParts {
// Spaces and tabs off both ends (line breaks stay).
QString trimBlanks(const QString& text);
// The notepad's round button: a bold symbol on a faint circle.
PadLook round(const QString& symbol, double symbolPx, int diameter, std::function<QColor()> colour);
// A capsule of white text and symbol on the tray's blue-to-deep gradient.
PadLook gradientCapsule(const QString& symbol, double symbolPx, const QString& text, double textPx);
}  // namespace PadParts
