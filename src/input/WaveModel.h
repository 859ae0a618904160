#pragma once
// The level history behind the status panel's bars: nine bar heights from 0.08 to 1, oldest first, the
// bars' colour and whether the panel is listening. Main thread only.
#include <QColor>
#include <QObject>
#include <array>

class WaveModel : public QObject {
    Q_OBJECT
public:
    static constexpr int count = 9;
    static constexpr double rest = 0.08;

    // `color` is the bars' colour to start with (the theme's ring colour).
    explicit WaveModel(QColor color, QObject* parent = nullptr);

    const std::array<double, count>& levels() const { return levels_; }
    QColor color() const { return color_; }
    bool listening() const { return listening_; }

    // One peak level (linear amplitude): drops the oldest height, appends the new one.
    void push(float peak);
    void setColor(const QColor& color);
    void setListening(bool listening);

    // The height for a peak: five times it, cut to 0.08 … 1 (anything not a number counts as 0).
    static double height(float peak);

signals:
    void changed();

private:
    std::array<double, count> levels_;
    QColor color_;
    bool listening_ = false;
};
