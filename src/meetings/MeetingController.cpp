/*
 * Runs a meeting from start to processing by passing it between the event loop and two worker
 * pools. start() queues the opening of the recorder on capture_; that task stores the meeting and
 * posts onStarted() back, or posts failed() when nothing opened. stop() sends the recorder back to
 * capture_ to be closed, and only that task queues the pipeline on work_, where imports and
 * retries also go. active_, starting_ and recorder_ belong to the event loop, while open_ is the
 * locked copy that lets closeForQuit() find a capture the event loop has not heard of yet.
 */
#include "meetings/MeetingController.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QStringList>

#include "core/Log.h"
#include "core/Uuid.h"
#include "meetings/AudioProbe.h"
#include "meetings/MeetingNotes.h"
#include "meetings/MeetingRecorder.h"
#include "meetings/MeetingStore.h"
#include "text/LocalDates.h"

namespace {

// Copies `from` to a new file `to` that only the user can read; nothing is left at `to` on failure.
bool copyPrivate(const QString& from, const QString& to, QString& error) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        error = source.errorString();
        return false;
    }
    QFile target(to);
    // NewOnly makes the open fail when `to` already exists. The target is then not open, so the
    // existing file stays; only a file created by this call is removed, when its permissions can't
    // be set.
    if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        !target.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        error = target.errorString();
        if (target.isOpen()) target.remove();
        return false;
    }
    QByteArray block;
    // Copies in blocks of 1 MiB, so a file of 2.5 MiB takes three writes. An empty block means the
    // end or a read error, which are told apart after the loop.
    while (!(block = source.read(1 << 20)).isEmpty()) {
        if (target.write(block) != block.size()) {
            error = target.errorString();
            target.remove();
            return false;
        }
    }
    // Flushing here brings out a failed write of bytes still buffered, such as on a full disk,
    // while it can still be reported and the partial copy removed.
    if (source.error() != QFileDevice::NoError || !target.flush()) {
        error = source.error() != QFileDevice::NoError ? source.errorString() : target.errorString();
        target.remove();
        return false;
    }
    return true;
}

}  // namespace

MeetingController& MeetingController::shared() {
    static MeetingController* controller = [] {
        auto* c = new MeetingController(MeetingStore::shared());  // lives until quit
        // The first call may come from any thread, and queued calls run in the thread the object
        // belongs to, so the controller is moved to the application's.
        if (QCoreApplication* app = QCoreApplication::instance()) c->moveToThread(app->thread());
        return c;
    }();
    return *controller;
}

MeetingController::MeetingController(MeetingStore& store, MakeRecorder makeRecorder, CurrentEvent calendar,
                                     Process process, QObject* parent)
    : QObject(parent),
      store_(store),
      makeRecorder_(std::move(makeRecorder)),
      calendar_(std::move(calendar)),
      process_(std::move(process)),
      started_(Clock::shared().now()) {
    if (!makeRecorder_) makeRecorder_ = [] { return std::make_unique<MeetingRecorder>(); };
    if (!calendar_) calendar_ = [] { return CalendarNames::currentEvent(); };
    if (!process_) process_ = [](MeetingStore& s, const QUuid& id) { MeetingNotes::process(s, id); };
    // A single thread keeps starts and stops in the order they were queued; work_ runs up to two
    // pipelines side by side.
    capture_.setMaxThreadCount(1);
    work_.setMaxThreadCount(2);
}

MeetingController::~MeetingController() {
    tick_.cancel();
    // capture_ is waited for first because a stop running there still adds a task to work_; the
    // other order could miss it.
    capture_.waitForDone();
    work_.waitForDone();
    if (recorder_) recorder_->stop();
}

void MeetingController::waitForTasks() {
    // Same order as in the destructor, for the same reason. Calls posted to the event loop are not
    // delivered here, so active() changes only once that loop runs.
    capture_.waitForDone();
    work_.waitForDone();
}

QString MeetingController::defaultTitle(const QDateTime& when) {
    // The day with the month abbreviated and no weekday ("14 Dec 2026", "Dec 14, 2026"), and the time.
    return QStringLiteral("Meeting ") + LocalDates::day(when.toLocalTime().date()) + QStringLiteral(", ") +
           LocalDates::time(when);
}

QString MeetingController::permissionMessage() {
    return QStringLiteral(
        "Parlune needs the microphone to hear you on a call. Allow Parlune to use the microphone "
        "in the desktop's settings, then restart Parlune.");
}

QString MeetingController::failureMessage(const QString& error) {
    return QStringLiteral("Parlune couldn't record the call: ") + error +
           QStringLiteral(". Check that the desktop's sound server is running, then try again.");
}

void MeetingController::start(const QString& app) {
    // starting_ covers the time between this call and onStarted() or failed(), when active_ is
    // still empty and a second start would otherwise pass.
    if (active_ || starting_) return;
    error_.reset();
    starting_ = true;
    emit changed();

    const QUuid id = Uuid::make();
    const QString stem = Uuid::text(id);
    const QString meName = stem + QStringLiteral("-you.m4a");
    const QString themName = stem + QStringLiteral("-them.m4a");
    std::shared_ptr<MeetingRecorder> recorder(makeRecorder_());
    // Reports come from the audio threads; only those of the meeting still recording count.
    recorder->onLevel = [this, id](float me, float them) {
        QMetaObject::invokeMethod(
            this,
            [this, id, me, them] {
                // Reports that arrive before onStarted() or after stop() find another value in
                // active_ and are dropped. A negative level leaves that side's last value in
                // place.
                if (active_ != id) return;
                if (me >= 0) meLevel_ = me;
                if (them >= 0) themLevel_ = them;
                emit changed();
            },
            Qt::QueuedConnection);
    };
    const QString folder = store_.folder();
    capture_.start([this, id, app, recorder, folder, meName, themName] {
        const MeetingRecorder::Started begun =
            recorder->start(QDir(folder).filePath(meName), QDir(folder).filePath(themName));
        if (!begun) {
            slog(QStringLiteral("meeting start failed: ") + begun.error);
            const QString message = begun.refusedMicrophone ? permissionMessage() : failureMessage(begun.error);
            QMetaObject::invokeMethod(
                this, [this, message] { failed(message); }, Qt::QueuedConnection);
            return;
        }
        {
            const std::lock_guard hold(openLock_);
            open_ = recorder;
        }
        Meeting meeting;
        meeting.id = id;
        meeting.title = defaultTitle(Clock::shared().now());
        // Title and names are taken independently: an event whose title comes out empty keeps the
        // default title but still fills `them`. Names left as "Ann", "" and "Bo" give "Ann, Bo".
        if (const std::optional<CalendarNames::Event> event = calendar_()) {
            const QString title = MeetingNames::oneLine(event->title);
            if (!title.isEmpty()) meeting.title = title;
            QStringList names;
            for (const QString& name : event->names)
                if (const QString one = MeetingNames::oneLine(name); !one.isEmpty()) names << one;
            if (!names.isEmpty()) meeting.them = names.join(QStringLiteral(", "));
            slog(QStringLiteral("meeting from calendar: %1 people").arg(names.size()));
        }
        meeting.start = Clock::shared().now();
        meeting.app = app;
        meeting.status = QStringLiteral("recording");
        meeting.meFile = meName;
        meeting.themFile = themName;
        // Stored before onStarted() is posted, so the update in stop() finds the meeting.
        store_.add(meeting);
        QMetaObject::invokeMethod(
            this, [this, id, recorder] { onStarted(id, recorder); }, Qt::QueuedConnection);
        // Started from the page or the tray there is no call application to name.
        slog(app.isEmpty() ? QStringLiteral("meeting started")
                           : QStringLiteral("meeting started (") + app + QStringLiteral(")"));
    });
}

void MeetingController::onStarted(const QUuid& id, std::shared_ptr<MeetingRecorder> recorder) {
    recorder_ = std::move(recorder);
    starting_ = false;
    active_ = id;
    // The length is counted from here, once the event loop learns of the capture, not from the
    // stored start.
    started_ = Clock::shared().now();
    tick_.cancel();
    QPointer<MeetingController> self(this);
    tick_ = Clock::shared().every(silenceCheck, [self] {
        if (self) self->checkSilence();
    });
    emit changed();
}

void MeetingController::failed(const QString& message) {
    starting_ = false;
    error_ = message;
    emit changed();
}

void MeetingController::checkSilence() {
    if (!recorder_) return;
    const qint64 quiet = recorder_->lastSound().msecsTo(Clock::shared().now());
    // Exactly 180000 ms of quiet does not stop the meeting, 180001 does; with a look every 5
    // seconds the stop can come that much later.
    if (quiet <= qint64(silenceStop * 1000)) return;
    slog(QStringLiteral("meeting auto-stopped after silence"));
    stop();
}

void MeetingController::stop() {
    if (!active_ || !recorder_) return;
    const double length = double(started_.msecsTo(Clock::shared().now())) / 1000.0;
    const QUuid id = *active_;
    // Cleared before anything is queued, so a second stop() returns at once and late level reports
    // no longer match.
    active_.reset();
    std::shared_ptr<MeetingRecorder> recorder = std::move(recorder_);
    tick_.cancel();
    meLevel_ = themLevel_ = 0;
    store_.update(id, [length](Meeting& m) {
        m.seconds = length;
        m.status = QStringLiteral("transcribing");
    });
    emit changed();
    // The capture ends now, whatever imports or notes keep the workers busy; its processing is queued
    // only once both tracks are closed.
    capture_.start([this, id, recorder]() mutable {
        recorder->stop();
        {
            const std::lock_guard hold(openLock_);
            if (open_ == recorder) open_.reset();
        }
        // Lets go of this task's hold on the recorder before processing is queued; the lambda is
        // mutable for this.
        recorder.reset();
        work_.start([this, id] { process_(store_, id); });
    });
}

void MeetingController::retry(const QUuid& id) {
    work_.start([this, id] { process_(store_, id); });
}

// The copy and the length probe run on the calling thread; only the pipeline is queued.
std::optional<QUuid> MeetingController::importRecording(const QString& path) {
    const QUuid id = Uuid::make();
    const QFileInfo source(path);
    QString ext = source.suffix().toLower();
    // The copy keeps the source's kind in its name; a name that is not plain letters and digits there
    // would not be one of the meetings folder's own, so such a copy is named as AAC audio.
    if (ext.isEmpty() || !std::all_of(ext.begin(), ext.end(), [](QChar c) { return c.isLetterOrNumber(); }))
        ext = QStringLiteral("m4a");
    const QString name = Uuid::text(id) + QStringLiteral("-import.") + ext;
    const QString target = QDir(store_.folder()).filePath(name);
    QString error;
    if (!copyPrivate(path, target, error)) {
        slog(QStringLiteral("import failed: ") + error);
        return std::nullopt;
    }
    // A length that can't be read is stored as 0 and does not stop the import.
    const double length = AudioProbe::seconds(target).value_or(0);
    const QDateTime born = source.birthTime();

    Meeting meeting;
    meeting.id = id;
    meeting.title = source.completeBaseName();
    // Some file systems keep no creation time; the meeting then starts at the moment of import.
    meeting.start = born.isValid() ? born.toUTC() : Clock::shared().now();
    meeting.seconds = length;
    meeting.app = QStringLiteral("Imported recording");
    meeting.status = QStringLiteral("transcribing");
    meeting.themFile = name;
    meeting.them = QStringLiteral("Speaker");
    meeting.imported = true;
    store_.add(meeting);
    slog(QStringLiteral("imported recording %1s").arg(qint64(length)));
    work_.start([this, id] { process_(store_, id); });
    return id;
}

void MeetingController::closeForQuit() {
    tick_.cancel();
    capture_.waitForDone();  // a stop under way closes its tracks; a start under way has opened them
    std::shared_ptr<MeetingRecorder> open;
    {
        const std::lock_guard hold(openLock_);
        // Taken under the lock but stopped outside it. After onStarted() has run, recorder_ is the
        // same recorder, so its stop() must accept a second call.
        open = std::move(open_);
    }
    if (open) open->stop();
    if (recorder_) recorder_->stop();
}
