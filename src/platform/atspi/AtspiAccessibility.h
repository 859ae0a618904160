#pragma once
// The accessibility service on AT-SPI 2. The focused element is found by walking an application's
// shown objects (its active window first) for the one whose state says focused, within a budget of
// objects; this process itself is never asked (a call to ourselves would wait out the time-out).
#include "platform/Accessibility.h"

typedef struct _AtspiAccessible AtspiAccessible;

class AtspiAccessibility final : public Accessibility {
public:
    bool trusted() override;
    AxFocus focused(qint64 pid) override;
    bool hasFocusedWindow(qint64 pid) override;
    AxRef systemFocused() override;
    AxRef activeWindow(qint64 pid) override;
    void setTimeout(double seconds) override;

private:
    bool ready();
    // The application object with process id `pid` (a new reference), or null.
    AtspiAccessible* application(qint64 pid, bool* failed);
    AxFocus focusedIn(AtspiAccessible* app);

    int state_ = 0;  // 0 not tried, 1 connected, -1 no bus
    int timeoutMs_ = -1;
};
