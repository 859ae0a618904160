#pragma once
// The editor's drawing area: the picture with its marks fitted into the view, a drag turned into a mark
// of the current tool (drawn live until it is added), the crop overlay, the field of the text tool and
// the tool's hint at the foot.
#include <QImage>
#include <QLineEdit>
#include <QWidget>
#include <optional>

#include "screenshots/EditorFit.h"
#include "screenshots/Mark.h"

class ShotEditor;

class EditorCanvas : public QWidget {
    Q_OBJECT
public:
    explicit EditorCanvas(ShotEditor& editor, QWidget* parent = nullptr);

    EditorFit fit() const;
    const std::optional<Mark>& draft() const { return draft_; }
    const std::optional<QRectF>& cropDrag() const { return cropDrag_; }
    QLineEdit* field() const { return field_; }
    // Places the text field for the editor's `textAt`, or hides it.
    void placeField();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dragTo(const QPointF& view, bool end);
    double unit() const;

    ShotEditor& editor_;
    std::optional<QPointF> start_;
    std::optional<Mark> draft_;
    std::optional<QRectF> cropDrag_;
    QLineEdit* field_;
    QImage scaled_;  // the rendered picture at its shown size
    qint64 scaledKey_ = 0;
};
