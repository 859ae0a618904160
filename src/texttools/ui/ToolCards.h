#pragma once
// The painted pieces of the tools pages: a card with an optional coloured stripe down its left edge, the
// editor's rounded canvas, and the Proofread & Crux page's mode cards.
#include <QColor>
#include <QMargins>
#include <QWidget>
#include <functional>
#include <optional>

#include "texttools/ToolMode.h"

// A rounded card: `fill` (the card colour when none), `edge` of `edgeWidth`, and a 5-wide stripe of
// `stripe` along the left edge when given. Pads its content by `padding`.
class ToolCard : public QWidget {
    Q_OBJECT
public:
    struct Look {
        std::function<QColor()> fill;
        std::function<QColor()> edge;
        double edgeWidth = 1;
        std::function<QColor()> stripe;
        double radius = 14;
    };
    ToolCard(Look look, int padding, QWidget* parent = nullptr);
    void setLook(Look look);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Look look_;
};

class QPlainTextEdit;
class QVBoxLayout;

namespace ToolPage {
// Makes `pane` a vertically scrolling page: one column at most 900 wide with the given margins and
// spacing; `centred` puts the column in the middle of wider windows. Add sections to the returned layout.
QVBoxLayout* column(QWidget* pane, const QMargins& margins, int spacing, bool centred);
// A plain-text editor in 14 pt, drawn on `frame` (8 in from its edges), pasting only plain text.
QPlainTextEdit* editor(QWidget* frame);
}  // namespace ToolPage

// One tool's card at the top of the Proofread & Crux page; a click asks for its mode.
class ModeCard : public QWidget {
    Q_OBJECT
public:
    ModeCard(ToolMode mode, QWidget* parent = nullptr);
    void setChosen(bool chosen);
    bool chosen() const { return chosen_; }
    ToolMode mode() const { return mode_; }
    QSize sizeHint() const override;
    // Tall enough for its description wrapped at `width`, however many lines that takes.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ToolMode mode_;
    bool chosen_ = false;
};
