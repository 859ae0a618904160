#pragma once
// What the controller uses of meeting capture. Until it is built, no call is looked for and no meeting
// is ever recording.
#include <QString>

class MeetingsSeam {
public:
    virtual ~MeetingsSeam() = default;
    // The repeating call detection, started once at launch.
    virtual void watchForCalls() {}
    virtual bool isRecording() const { return false; }
    virtual void start(const QString& app) { (void)app; }
    virtual void stop() {}
};
