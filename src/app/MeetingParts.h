#pragma once
// Meeting capture behind the controller's interface: the shared meeting controller and its call watch.
#include <QString>
#include <functional>
#include <memory>

#include "app/seams/MeetingSeam.h"

class CallWatch;

class CallMeetings final : public MeetingsSeam {
public:
    // `sound` plays one of the program's sounds; `screenRecording` tells whether the program's own
    // screen recording runs.
    CallMeetings(std::function<void(const QString&)> sound, std::function<bool()> screenRecording);
    ~CallMeetings() override;
    void watchForCalls() override;
    void keepQuestionIndex() override;
    bool isRecording() const override;
    std::optional<QUuid> active() const override;
    void start(const QString& app) override;
    void stop() override;
    std::optional<QString> error() const override;
    void quit() override;

private:
    std::function<void(const QString&)> sound_;
    std::function<bool()> screenRecording_;
    std::unique_ptr<CallWatch> calls_;
    bool index_ = false;  // the questions' index was started
};
