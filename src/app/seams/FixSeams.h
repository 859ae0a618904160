#pragma once
// What the controller uses of the fix bar and the in-place fixer. Until they are built, each call does
// nothing.
class FixBarSeam {
public:
    virtual ~FixBarSeam() = default;
    virtual bool showing() const { return false; }
    virtual void hide() {}
};

class InPlaceFixSeam {
public:
    virtual ~InPlaceFixSeam() = default;
    // The fixer's watch of clicks and keys anywhere, started once at launch.
    virtual void startWatching() {}
};
