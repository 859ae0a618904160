#pragma once
// Whether the program may record from the microphone: on Linux, a default audio input exists and can be
// opened. Asked on the event loop's thread.
class MicrophoneAccess {
public:
    virtual ~MicrophoneAccess() = default;
    virtual bool allowed() = 0;
};
