#pragma once
// A large card-like action button: a symbol, a serif title with its keyboard shortcut in a small capsule,
// and a wrapping blurb. Under the pointer it turns tool green with white text, a 2-wide outline and a
// soft shadow, eased in and out over 0.15 s. Takes the full width offered and grows to fit the blurb.
#include <QAbstractButton>
#include <QVariantAnimation>
#include <functional>

class ActionPaddle : public QAbstractButton {
    Q_OBJECT
public:
    ActionPaddle(const QString& title, const QString& icon, const QString& shortcut, const QString& blurb,
                 std::function<void()> action, QWidget* parent = nullptr);

    bool hover() const { return hover_; }
    // 0 at rest, 1 fully hovered; between while the change animates.
    double hoverAmount() const { return amount_; }
    static constexpr int animationMs = 150;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    void setHover(bool hover);
    QRect blurbRect(int width) const;

    QString icon_, shortcut_, blurb_;
    bool hover_ = false;
    double amount_ = 0;
    QVariantAnimation fade_;
};
