#pragma once
// Meeting capture behind the controller's interface: the shared meeting controller.
#include "app/seams/MeetingSeam.h"

class CallMeetings final : public MeetingsSeam {
public:
    bool isRecording() const override;
    void start(const QString& app) override;
    void stop() override;
    std::optional<QString> error() const override;
    void quit() override;
};
