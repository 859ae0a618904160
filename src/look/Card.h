#pragma once
// The card look: a filled, rounded box with a hairline border drawn over its content. It adds no
// padding: callers pad their content before wrapping it.
#include <QRectF>
#include <QWidget>

class QPainter;
class CardBox;

namespace Card {
constexpr double radius = 14;
// Fills `rect` with the card colour, rounded by `radius` (the fill half of the look).
void fill(QPainter& painter, const QRectF& rect, double radius = Card::radius);
// Strokes `rect` with the hairline colour, 1 wide (the border half, drawn over the content).
void stroke(QPainter& painter, const QRectF& rect, double radius = Card::radius);
// Wraps `content` in a CardBox; the box takes ownership of it.
CardBox* wrap(QWidget* content, QWidget* parent = nullptr);
}  // namespace Card

class CardBox : public QWidget {
    Q_OBJECT
public:
    explicit CardBox(QWidget* content, QWidget* parent = nullptr);
    QWidget* content() const { return content_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    QWidget* content_;
    QWidget* border_ = nullptr;
};
