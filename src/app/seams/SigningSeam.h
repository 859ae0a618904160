#pragma once
// What the controller uses of PDF signing beyond its page in the main window. Until signing is built,
// nothing: the menu's "Sign a PDF…" only brings that page forward.
class SigningSeam {
public:
    virtual ~SigningSeam() = default;
    virtual void opened() {}
};
