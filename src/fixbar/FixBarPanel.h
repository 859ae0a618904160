#pragma once
// The floating panel the fix bar draws in. The logic decides when it shows, moves and hides; the panel
// (in the ui target) does the drawing, the fades and the placing. Event loop only.
class FixBarPanel {
public:
    virtual ~FixBarPanel() = default;
    // Brings the panel in front of every window, without taking focus, fading it in over 0.12 s.
    virtual void fadeIn() = 0;
    // Fades it out over 0.2 s, then takes it off the screen.
    virtual void fadeOut() = 0;
    virtual bool visible() const = 0;
    // Fits the panel to its content, 20 points in from the screen's top right corner (once the content
    // has been redrawn).
    virtual void place() = 0;
    // Whether the pointer is over the panel right now.
    virtual bool pointerOver() const = 0;
};
