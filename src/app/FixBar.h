#pragma once
// The program's fix bar and in-place fixer in the controller's slots: the one bar controller with its
// floating panel, and the watch of the user's clicks and keys in other applications.
#include <memory>

#include "app/seams/FixSeams.h"

class FixBar final : public FixBarSeam {
public:
    FixBar();
    ~FixBar() override;
    bool showing() const override;
    void hide() override;
    void moveOn(const QString& reason) override;
    FixChooser* chooser() override { return chooser_.get(); }

private:
    std::unique_ptr<FixChooser> chooser_;
};

class InPlaceWatch final : public InPlaceFixSeam {
public:
    void startWatching() override;
};
