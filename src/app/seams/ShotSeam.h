#pragma once
// What the menus use of screenshots. Until they are built, nothing is taken.
class ShotTakerSeam {
public:
    virtual ~ShotTakerSeam() = default;
    virtual void grabText() {}
    virtual void screenshotRegion() {}
};
