#pragma once
// What the menus use of screen recording. Until it is built, no recording ever runs.
class ScreenRecorderSeam {
public:
    virtual ~ScreenRecorderSeam() = default;
    virtual bool isActive() const { return false; }
    virtual void stop() {}
    virtual void showChooser() {}
};
