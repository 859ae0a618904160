#pragma once
// The view inside one editor window: the toolbar (title, undo and redo, the text panel's switch, the
// commands menu, Copy and Done), the row of tools, colours and weights, the drawing area and the text
// panel. The tool, colour and weight are settings every editor window shares ("shotTool", "shotColour",
// "shotWeight").
#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "look/Motion.h"
#include "screenshots/Mark.h"

class EditorCanvas;
class EditorModel;
class EditorTextSide;
class MotionEffect;
class ParChip;
class QLabel;
class QPushButton;
class QToolButton;
class QMenu;

class ShotEditor : public QWidget {
    Q_OBJECT
public:
    ShotEditor(EditorModel& model, std::function<void()> close, QWidget* parent = nullptr);

    struct Colour {
        QString name;
        QColor colour;
    };
    static const QList<Colour>& colours();
    static const QList<std::pair<QString, double>>& weights();
    // The tool's label, icon and hint.
    struct ToolRow {
        EditTool tool;
        QString label, icon, hint;
    };
    static const QList<ToolRow>& tools();
    static const ToolRow& row(EditTool tool);

    EditorModel& model() { return m_; }
    EditTool tool() const;  // a stored name that is no tool counts as the pen
    void setTool(EditTool tool);
    int colourIndex() const;
    void setColourIndex(int index);
    QColor colour() const;  // the index held inside the table
    double weight() const;
    void setWeight(double weight);

    // Text being typed: where (picture pixels) and what.
    std::optional<QPointF> textAt;
    QString typing;
    void commitText();
    void copyPicture();
    void saveAs();
    void done();
    void deleteShot();

    bool showText() const { return showText_; }
    void setShowText(bool show);
    bool autoCopied() const { return autoCopied_; }
    bool copied() const { return copied_; }

    EditorCanvas* canvas() const { return canvas_; }
    QMenu* commands() const { return menu_; }
    QPushButton* undoButton() const { return undo_; }
    QPushButton* redoButton() const { return redo_; }
    QPushButton* copyButton() const { return copy_; }
    QWidget* colourRow() const { return colourRow_; }
    QWidget* weightRow() const { return weightRow_; }
    QLabel* banner() const { return banner_; }
    QWidget* textSide() const;
    // How far the text panel has slid in, the banner come down, and the Copy button turned green (0 to
    // 1), and whether any of them is still moving.
    double textPanelIn() const { return sideIn_.at(); }
    double bannerIn() const { return bannerIn_.at(); }
    double copyTint() const { return copyTint_.at(); }
    bool moving() const { return sideIn_.moving() || bannerIn_.moving() || copyTint_.moving(); }

signals:
    void stateChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void buildMenu();
    void placeBanner();
    // Moves `t` to `target`, or sets it there when the editor is not on screen.
    void move(Tween& t, double target);
    void bannerGoes(int ms, const QEasingCurve& curve);
    void tintCopy(double at);
    void layoutChips();

    EditorModel& m_;
    std::function<void()> close_;
    EditorCanvas* canvas_ = nullptr;
    EditorTextSide* side_ = nullptr;
    QWidget* sideSlot_ = nullptr;  // as wide as the part of the text panel slid in
    QList<std::pair<EditTool, ParChip*>> toolChips_;
    QList<std::pair<double, ParChip*>> weightChips_;
    QList<QToolButton*> dots_;
    QWidget* colourRow_ = nullptr;
    QWidget* weightRow_ = nullptr;
    QWidget* chipArea_ = nullptr;
    QWidget* toolRowWidget_ = nullptr;
    QWidget* ruleA_ = nullptr;
    QWidget* ruleB_ = nullptr;  // the one line's second rule
    QPushButton *undo_ = nullptr, *redo_ = nullptr, *copy_ = nullptr;
    ParChip* textChip_ = nullptr;
    QMenu* menu_ = nullptr;
    QLabel* banner_ = nullptr;
    MotionEffect* bannerFade_ = nullptr;
    Tween sideIn_;
    Tween bannerIn_;
    Tween copyTint_;
    bool showText_ = false, autoCopied_ = false, copied_ = false, shownOnce_ = false;
};
