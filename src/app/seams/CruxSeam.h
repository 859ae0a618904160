#pragma once
// What the highlight tools use of the floating Crux panel. Until it is built, nothing is shown.
class CruxPanelSeam {
public:
    virtual ~CruxPanelSeam() = default;
    virtual void show(int words) { (void)words; }
    virtual bool showing() const { return false; }
};
