#pragma once
// The to-do notepad and the tray's to-do card behind the controller's interface.
#include "app/seams/TodoSeam.h"

class AppDelegate;

class Notepad final : public TodoPadSeam {
public:
    // Also gives the tool tray its to-do card.
    explicit Notepad(AppDelegate& app);
    void openToday(bool activate) override;
    bool take(const QString& text) override;
    GiveWay giveWayToMenu() override;

private:
    AppDelegate& app_;
};
