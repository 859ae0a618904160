#pragma once
// Whether the program may type into and read other applications: on Linux, the accessibility bus is
// enabled and the X server can synthesise keys. Asked on the event loop's thread.
class TypingAccess {
public:
    virtual ~TypingAccess() = default;
    virtual bool allowed() = 0;
};
