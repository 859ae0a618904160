#pragma once
// "The pill" on the Settings page: the speed presets, a slider for each timing with "Show me" beside the
// message time, the size from which Massage is offered, and the switches for what the pill shows. Every
// control writes its setting at once; the section redraws from the settings whenever one of its keys
// changes, wherever that happened, and works out the preset in force afresh each time (a value that
// matches no preset shows "Custom").
#include <QList>

#include "look/SetSection.h"

class QAbstractButton;
class QLabel;
class QPushButton;
class QSlider;
class SmallSwitch;

class PillSection final : public SetSection {
    Q_OBJECT
public:
    explicit PillSection(QWidget* parent = nullptr);

    struct Slider {
        QString key;
        double fallback, min, max, step;
        QString unit;
        QSlider* slider = nullptr;
        QLabel* value = nullptr;
        QWidget* row = nullptr;
    };
    // The chips shown, in order ("Custom" last while no preset is in force), and the one in force.
    QStringList chips() const;
    std::optional<QString> current() const;
    QAbstractButton* chip(const QString& name) const;
    // The six sliders in their rows' order: bar, ask, msg, dial, done, massageWords.
    const QList<Slider>& sliders() const { return sliders_; }
    QPushButton* showMe() const { return showMe_; }
    // The switches by their keys.
    SmallSwitch* toggle(const QString& key) const;
    QString massageBarDescription() const;

    // How a slider's value reads: whole steps as "20s" or "40 words", tenths as "3.0s".
    static QString valueText(double value, double step, const QString& unit);

private:
    void refresh();

    QWidget* chipRow_;
    QList<QAbstractButton*> chips_;
    QList<Slider> sliders_;
    QPushButton* showMe_;
    QList<QPair<QString, SmallSwitch*>> switches_;
    SetRow* massageBar_;
    bool writing_ = false;
};
