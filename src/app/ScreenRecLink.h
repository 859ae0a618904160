#pragma once
// The screen recorder as the menus, the tool tray and its shortcut reach it: the real recorder, its
// control panel and chooser, with the program's feedback sounds and notices.
#include <QString>
#include <functional>

#include "app/seams/ScreenRecSeam.h"

class ScreenRecLink final : public ScreenRecorderSeam {
public:
    explicit ScreenRecLink(std::function<void(const QString&)> sound);
    bool isActive() const override;
    void stop() override;
    void showChooser() override;
};
