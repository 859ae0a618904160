#pragma once
// What the status panel's small icon shows: nothing, the sweeping broom, or the massaging hands, in the
// theme's ring colour, hosted in 24 × 18.
#include <QObject>
#include <QWidget>

class SweepingBroom;
class MassageHands;

class HUDIconModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool hands() const { return hands_; }
    bool on() const { return on_; }
    void setHands(bool hands);
    void setOn(bool on);

signals:
    void changed();

private:
    bool hands_ = false;
    bool on_ = false;
};

class HUDIconView : public QWidget {
    Q_OBJECT
public:
    explicit HUDIconView(HUDIconModel* model, QWidget* parent = nullptr);
    SweepingBroom* broom() const { return broom_; }
    MassageHands* massage() const { return hands_; }

private:
    void follow();
    HUDIconModel* model_;
    SweepingBroom* broom_;
    MassageHands* hands_;
};
