#pragma once
// Whether this program may read the screen. X11 lets every client read it, so the desktop's answer is
// always yes; the question stays so that the capture's refusal path exists (and is tested).
class ScreenCaptureAccess {
public:
    virtual ~ScreenCaptureAccess() = default;
    virtual bool allowed() { return true; }
    // Asks the desktop once to allow it.
    virtual void request() {}

    static ScreenCaptureAccess& shared();
    // Installs `access` (not owned); nullptr goes back to the desktop's answer.
    static void setShared(ScreenCaptureAccess* access);
};
