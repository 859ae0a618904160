#pragma once
// What the controller uses of PDF signing beyond its page in the main window: nothing so far. The Sign
// page binds the signature store itself, and a file reaches it through ShotsNav::openSignFile.
class SigningSeam {
public:
    virtual ~SigningSeam() = default;
    virtual void opened() {}
};
