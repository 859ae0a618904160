#pragma once
// The main action button in a tool mode's look: Proofread is green with white text, Crux ivory with dark
// ink and a thin edge. The screenshot editor and the signing views use the Proofread look for theirs.
#include <QPushButton>

#include "texttools/ToolMode.h"

class ModeButton : public QPushButton {
    Q_OBJECT
public:
    ModeButton(ToolMode mode, const QString& text, const QString& icon = {}, QWidget* parent = nullptr);

    void setMode(ToolMode mode);
    ToolMode mode() const { return mode_; }
    void setIconName(const QString& icon);

    // How a button of `mode` is painted in the given state.
    struct Look {
        QColor fill;
        QColor text;
        QColor border;  // transparent for Proofread
        double borderWidth;
        double opacity;
    };
    static Look look(ToolMode mode, bool enabled, bool pressed, bool dark);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ToolMode mode_;
    QString icon_;
};
