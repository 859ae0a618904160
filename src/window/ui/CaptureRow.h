#pragma once
// An open archive row: the row's line (time, facts, the chevron up) over the capture's editor. A click
// on the line closes it. Closed rows are painted by the list; this widget exists only for the open one.
#include <QUuid>
#include <QWidget>
#include <functional>

class CaptureEditor;
class CaptureStore;
class QLabel;
class WordStore;
struct Capture;

namespace CaptureRowLook {
// The time of day in the locale's short form.
QString time(const Capture& capture);
// The fact line's pieces, in order: the app, then "·" and the translation, "·" and the length.
QStringList facts(const Capture& capture);
constexpr int padX = 16, padY = 13, timeWidth = 64, spacing = 16;
}  // namespace CaptureRowLook

class CaptureRow : public QWidget {
    Q_OBJECT
public:
    CaptureRow(CaptureStore& store, WordStore& words, const Capture& capture, std::function<void()> toggle,
               QWidget* parent = nullptr);
    CaptureEditor* editor() const { return editor_; }
    QUuid id() const { return id_; }
    // Shows the archive's newer copy of the capture in the line.
    void refresh(const Capture& capture);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QUuid id_;
    std::function<void()> toggle_;
    QWidget* line_;
    QLabel* time_;
    QLabel* facts_;
    QLabel* badge_;
    CaptureEditor* editor_;
    bool pressedOnLine_ = false;
};
