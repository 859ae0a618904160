#pragma once
// What the controller uses of meeting capture. The do-nothing form looks for no call and never records.
#include <QString>
#include <QUuid>
#include <optional>

class MeetingsSeam {
public:
    virtual ~MeetingsSeam() = default;
    // The repeating call detection, started once at launch.
    virtual void watchForCalls() {}
    // The passages questions are answered from, read or made in the background, started once at launch.
    virtual void keepQuestionIndex() {}
    virtual bool isRecording() const { return false; }
    // The meeting being recorded.
    virtual std::optional<QUuid> active() const { return std::nullopt; }
    virtual void start(const QString& app) { (void)app; }
    virtual void stop() {}
    // The message of the last start that failed; none after a start that worked.
    virtual std::optional<QString> error() const { return std::nullopt; }
    // At quit: the tracks of a meeting still recording are closed and the meetings are on disk.
    virtual void quit() {}
};
