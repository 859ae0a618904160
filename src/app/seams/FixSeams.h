#pragma once
// What the controller uses of the fix bar and the in-place fixer. The do-nothing forms serve tests of
// the controller that run without them; the program installs FixBar and InPlaceWatch (app/FixBar.h).
#include <QString>

class FixChooser;

class FixBarSeam {
public:
    virtual ~FixBarSeam() = default;
    virtual bool showing() const { return false; }
    virtual void hide() {}
    // Closes the bar because the user moved on (a new recording, a spoken edit), unless a fix is working.
    virtual void moveOn(const QString& reason) { (void)reason; }
    // The bar's controller, for the handlers of each show; none in the do-nothing form.
    virtual FixChooser* chooser() { return nullptr; }
};

class InPlaceFixSeam {
public:
    virtual ~InPlaceFixSeam() = default;
    // The fixer's watch of clicks and keys anywhere, started once at launch.
    virtual void startWatching() {}
};
