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

#include "screenshots/Mark.h"

class EditorCanvas;
class EditorModel;
class EditorTextSide;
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

signals:
    void stateChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void buildMenu();
    void placeBanner();
    void layoutChips();

    EditorModel& m_;
    std::function<void()> close_;
    EditorCanvas* canvas_ = nullptr;
    EditorTextSide* side_ = nullptr;
    QList<std::pair<EditTool, ParChip*>> toolChips_;
    QList<std::pair<double, ParChip*>> weightChips_;
    QList<QToolButton*> dots_;
    QWidget* colourRow_ = nullptr;
    QWidget* weightRow_ = nullptr;
    QWidget* chipArea_ = nullptr;
    QWidget* toolRowWidget_ = nullptr;
    QWidget* ruleA_ = nullptr;
    QPushButton *undo_ = nullptr, *redo_ = nullptr, *copy_ = nullptr;
    ParChip* textChip_ = nullptr;
    QMenu* menu_ = nullptr;
    QLabel* banner_ = nullptr;
    bool showText_ = false, autoCopied_ = false, copied_ = false, shownOnce_ = false;
};
