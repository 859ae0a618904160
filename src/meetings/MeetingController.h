#pragma once
// The one place meetings are started, stopped, imported and processed again. A start makes a two-track
// recorder, names the meeting (from the calendar when an event is under way) and stores it as
// "recording"; three minutes without a sound on either side stop it by themselves; a stop or an import
// hands the recording to the transcription pipeline. Its state is for the interface: which meeting is
// recording and since when, the two live levels and the message of the last failed start.
//
// Threads: every call and every change of its state happen on the event loop's thread. Starting
// capture, reading the calendar and processing run on worker threads of its own.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QUuid>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "cleanup/CalendarNames.h"
#include "core/Clock.h"

class MeetingRecorder;
class MeetingStore;

class MeetingController : public QObject {
    Q_OBJECT
public:
    using MakeRecorder = std::function<std::unique_ptr<MeetingRecorder>()>;
    using CurrentEvent = std::function<std::optional<CalendarNames::Event>()>;
    using Process = std::function<void(MeetingStore&, const QUuid&)>;

    static constexpr double silenceStop = 180;  // seconds without a sound that end a meeting
    static constexpr double silenceCheck = 5;   // seconds between looks

    static MeetingController& shared();
    // Empty parts take the real ones: the sound server's recorder, the user's calendar, the pipeline.
    explicit MeetingController(MeetingStore& store, MakeRecorder makeRecorder = {}, CurrentEvent calendar = {},
                               Process process = {}, QObject* parent = nullptr);
    ~MeetingController() override;  // waits for its own tasks

    bool isRecording() const { return active_.has_value(); }
    std::optional<QUuid> active() const { return active_; }
    QDateTime started() const { return started_; }
    float meLevel() const { return meLevel_; }
    float themLevel() const { return themLevel_; }
    std::optional<QString> error() const { return error_; }

    // Starts a meeting in the call application `app` (may be empty). Returns at once; the outcome shows
    // later in active(), error() and the store. Ignored while one records or starts.
    void start(const QString& app);
    // Stops the meeting being recorded and starts its processing; nothing when none records.
    void stop();
    // Runs the pipeline again for a stored meeting.
    void retry(const QUuid& id);
    // Copies an audio file into the meetings folder, stores a meeting for it and starts its processing;
    // none when the copy failed.
    std::optional<QUuid> importRecording(const QString& path);
    // At quit: closes the tracks of a meeting still recording (it reads as interrupted next time) and
    // waits for the tracks of a meeting just stopped to close.
    void closeForQuit();

    // Waits until the tasks started so far have ended (tests).
    void waitForTasks();

    // "Meeting " and the date and time in the user's locale.
    static QString defaultTitle(const QDateTime& when);
    // The start's message when the microphone refused to open, and when anything else failed.
    static QString permissionMessage();
    static QString failureMessage(const QString& error);

signals:
    // Any of the state above changed.
    void changed();

private:
    void onStarted(const QUuid& id, std::shared_ptr<MeetingRecorder> recorder);
    void failed(const QString& message);
    void checkSilence();

    MeetingStore& store_;
    MakeRecorder makeRecorder_;
    CurrentEvent calendar_;
    Process process_;

    std::optional<QUuid> active_;
    QDateTime started_;
    float meLevel_ = 0;
    float themLevel_ = 0;
    std::optional<QString> error_;
    std::shared_ptr<MeetingRecorder> recorder_;
    Timer tick_;
    bool starting_ = false;

    // Starting and stopping capture, one at a time in call order, never behind a transcription: a stop
    // closes the tracks before a later start opens new ones.
    QThreadPool capture_;
    QThreadPool work_;  // processing after a stop, imports and retries
    std::mutex openLock_;
    std::shared_ptr<MeetingRecorder> open_;  // under openLock_: the recorder capturing, for quit
};
