#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <thread>

#include "core/Files.h"
#include "core/Uuid.h"
#include "meetings/MeetingController.h"
#include "meetings/MeetingFixture.h"
#include "meetings/MeetingRecorder.h"
#include "meetings/MeetingStore.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"

namespace {

class MeetingControllerTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        // The default title spells out a date and time, so zone and locale are pinned; otherwise
        // the expected "14 Dec 2026, 14:54" would depend on the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        store = std::make_unique<MeetingStore>(MeetingStore::file(), MeetingStore::dir());
        me = std::make_shared<FedStream::Control>();
        them = std::make_shared<FedStream::Control>();
        controller = std::make_unique<MeetingController>(
            *store,
            [this] {
                // The stream factories capture copies of the shared controls, so a stream keeps
                // its control alive whatever the fixture does with its own pointer.
                auto m = me;
                auto t = them;
                return std::make_unique<MeetingRecorder>(
                    MeetingRecorder::Sources{[m](QString&) { return std::make_unique<FedStream>(m, 48000, 1); },
                                             [t, this](QString& error) -> std::unique_ptr<MicrophoneStream> {
                                                 if (noSoundServer) {
                                                     error = "No sound server found";
                                                     return nullptr;
                                                 }
                                                 return std::make_unique<FedStream>(t, 48000, 1);
                                             }});
            },
            [this] { return event; },
            [this](MeetingStore& s, const QUuid& id) {
                while (holdProcessing) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                // The status is read from the store at the moment processing begins, which lets a
                // test prove what was stored before that point.
                const auto m = s.get(id);
                std::lock_guard hold(seenLock);  // two workers may finish at once
                seenAtProcess.push_back(m ? m->status : QString("none"));
                ++processed;
            });
    }
    void TearDown() override {
        // Releases any worker still looping in the processing callback before the controller goes.
        // The controller goes before the store because it was built on it.
        holdProcessing = false;
        controller.reset();
        store.reset();
    }
    // The wait ends on recording or on an error, so a refused start returns false at once instead
    // of using up its 10 seconds.
    bool startAndWait(const QString& app = "Zoom") {
        controller->start(app);
        return waitServing([&] { return controller->isRecording() || controller->error(); }, 10) &&
               controller->isRecording();
    }

    ManualClock clock;
    std::unique_ptr<MeetingStore> store;
    // Shared with the streams, so a test can still read the counts after a recorder and its
    // streams are gone.
    std::shared_ptr<FedStream::Control> me, them;
    std::unique_ptr<MeetingController> controller;
    std::optional<CalendarNames::Event> event;
    bool noSoundServer = false;
    std::mutex seenLock;
    // Guarded by seenLock while workers append; the test that reads it does so after
    // waitForTasks(), when no worker is writing.
    std::vector<QString> seenAtProcess;
    std::atomic<int> processed{0};
    std::atomic<bool> holdProcessing{false};
};

TEST_F(MeetingControllerTest, AStartStoresARecordingMeetingWithItsTwoTracks) {
    ASSERT_TRUE(startAndWait());
    const auto m = store->get(*controller->active());
    ASSERT_TRUE(m);
    const QString stem = Uuid::text(m->id);
    EXPECT_EQ(m->status, "recording");
    EXPECT_EQ(m->app, "Zoom");
    EXPECT_EQ(m->title, "Meeting 14 Dec 2026, 14:54");
    EXPECT_EQ(m->meFile, stem + "-you.m4a");
    EXPECT_EQ(m->themFile, stem + "-them.m4a");
    EXPECT_FALSE(m->them);
    EXPECT_FALSE(m->imported);
    EXPECT_EQ(m->seconds, 0);
    EXPECT_EQ(TestHome::logLinesStarting("meeting started (Zoom)").size(), 1);

    // Levels reach the controller on its own thread.
    ASSERT_TRUE(them->feed(0.4f, 1024));
    // 0.4 is fed and anything above 0.39 accepted, which leaves room for rounding. Only this track
    // was fed, so the other level must still be exactly 0.
    ASSERT_TRUE(waitServing([&] { return controller->themLevel() > 0.39f; }, 5));
    EXPECT_EQ(controller->meLevel(), 0);
}

// The second start comes before the first has begun to record, the third while it records; both
// must be ignored.
TEST_F(MeetingControllerTest, TwoQuickStartsMakeOneMeeting) {
    controller->start("Zoom");
    controller->start("Zoom");
    ASSERT_TRUE(waitServing([&] { return controller->isRecording(); }, 10));
    controller->start("Zoom");
    // Lets a wrongly accepted start finish and deliver its result, so that a second meeting would
    // show up in the count.
    controller->waitForTasks();
    QCoreApplication::processEvents();
    EXPECT_EQ(store->meetings().size(), 1);
}

TEST_F(MeetingControllerTest, SilenceStopsTheMeetingBetween180And185Seconds) {
    ASSERT_TRUE(startAndWait());
    const QUuid id = *controller->active();
    clock.advance(180);
    EXPECT_TRUE(controller->isRecording());  // exactly 180 s of quiet is not yet more than 180
    clock.advance(5);
    EXPECT_FALSE(controller->isRecording());
    EXPECT_EQ(TestHome::logLinesStarting("meeting auto-stopped after silence").size(), 1);
    controller->waitForTasks();
    QCoreApplication::processEvents();
    // The quiet tail counts towards the length: 180 + 5 = 185, not cut back to the last sound.
    EXPECT_EQ(store->get(id)->seconds, 185);
}

TEST_F(MeetingControllerTest, ASoundPutsTheSilenceStopOff) {
    ASSERT_TRUE(startAndWait());
    clock.advance(100);
    ASSERT_TRUE(me->feed(0.5f, 1024));
    // 280 s after the start but only 180 s after the sound. Were silence counted from the start,
    // the meeting would have ended by 185 s.
    clock.advance(180);
    EXPECT_TRUE(controller->isRecording());
    clock.advance(5);
    EXPECT_FALSE(controller->isRecording());
}

TEST_F(MeetingControllerTest, StopStoresTheLengthAndTranscribingBeforeTheTracksClose) {
    ASSERT_TRUE(startAndWait());
    const QUuid id = *controller->active();
    clock.advance(42.5);
    controller->stop();
    EXPECT_FALSE(controller->isRecording());
    // Read straight after stop(), with no waiting: length and status must already be stored when
    // it returns.
    const auto m = store->get(id);
    EXPECT_EQ(m->seconds, 42.5);
    EXPECT_EQ(m->status, "transcribing");
    controller->waitForTasks();
    EXPECT_EQ(processed.load(), 1);
    EXPECT_EQ(seenAtProcess, std::vector<QString>{"transcribing"});
    EXPECT_FALSE(them->feed(0.5f, 16));  // the recorder was stopped before processing
    controller->stop();                  // nothing records: ignored
    controller->waitForTasks();
    EXPECT_EQ(processed.load(), 1);
}

// Two imports keep both workers busy with their notes: a stop still ends the capture at once, a new
// start waits for the old tracks to close, and quit finds nothing left recording.
TEST_F(MeetingControllerTest, StopEndsTheCaptureAtOnceWhileEveryWorkerIsBusy) {
    // Must be set before the imports, or their processing could finish and leave the workers free.
    holdProcessing = true;
    const QString source = QDir(TestHome::root()).filePath("call.wav");
    ASSERT_TRUE(writeWav(source, 1));
    ASSERT_TRUE(controller->importRecording(source));
    ASSERT_TRUE(controller->importRecording(source));

    ASSERT_TRUE(startAndWait());
    controller->stop();
    // A control counts a stop only while its stream is started, so a further stop() from the
    // stream's destructor does not raise the count past 1.
    EXPECT_TRUE(waitServing([&] { return me->stops == 1 && them->stops == 1; }, 5));
    EXPECT_FALSE(them->feed(0.5f, 16));

    ASSERT_TRUE(startAndWait(""));
    EXPECT_EQ(TestHome::logLinesStarting("meeting started"),
              (QStringList{"meeting started (Zoom)", "meeting started"}));
    controller->stop();
    controller->closeForQuit();  // returns with the tracks of the meeting just stopped closed
    EXPECT_EQ(them->stops.load(), 2);
    EXPECT_EQ(me->stops.load(), 2);
    {
        std::lock_guard hold(them->mutex);
        // At most one stream was open at a time, so the second start did not open its track until
        // the first meeting's was closed.
        EXPECT_EQ(them->mostOpen, 1);
        EXPECT_EQ(them->open, 0);
    }
    EXPECT_EQ(processed.load(), 0);  // the notes still wait their turn
    holdProcessing = false;
    controller->waitForTasks();
    // Two imports and two recorded meetings, each processed once.
    EXPECT_EQ(processed.load(), 4);
}

TEST_F(MeetingControllerTest, TheCalendarNamesTheMeetingAndThePeople) {
    // An empty title falls back to the dated one. Names are trimmed and blank ones dropped, so
    // three entries give "Anna, Ben" and a logged count of 2.
    event = CalendarNames::Event{"", {" Anna\n", "Ben", " \t"}};
    ASSERT_TRUE(startAndWait());
    auto m = store->get(*controller->active());
    EXPECT_TRUE(m->title.startsWith("Meeting "));
    EXPECT_EQ(m->them, "Anna, Ben");
    EXPECT_EQ(TestHome::logLinesStarting("meeting from calendar: 2 people").size(), 1);
    controller->stop();
    controller->waitForTasks();

    // The line break in the title becomes a space, and an empty list of people leaves the field
    // unset rather than empty.
    event = CalendarNames::Event{"Weekly\nsync", {}};
    ASSERT_TRUE(startAndWait());
    m = store->get(*controller->active());
    EXPECT_EQ(m->title, "Weekly sync");
    EXPECT_FALSE(m->them);
}

TEST_F(MeetingControllerTest, FailedStartsSayWhyAndStoreNothing) {
    noSoundServer = true;
    EXPECT_FALSE(startAndWait());
    EXPECT_EQ(controller->error(), MeetingController::failureMessage("No sound server found"));
    EXPECT_EQ(TestHome::logLinesStarting("meeting start failed: No sound server found").size(), 1);
    EXPECT_TRUE(store->meetings().isEmpty());

    noSoundServer = false;
    // A stream that exists but refuses to start is reported as a permission problem, unlike the
    // missing sound server above, whose own text is passed on.
    me->refuse = true;
    EXPECT_FALSE(startAndWait());
    EXPECT_EQ(controller->error(), MeetingController::permissionMessage());
    EXPECT_TRUE(store->meetings().isEmpty());
    EXPECT_TRUE(QDir(MeetingStore::dir()).entryList(QDir::Files).isEmpty());

    me->refuse = false;
    ASSERT_TRUE(startAndWait());
    EXPECT_FALSE(controller->error());
}

TEST_F(MeetingControllerTest, ImportCopiesTheFileAndStoresAMeetingForIt) {
    // The capital extension is deliberate: the copy's name must end in lower-case ".wav", while
    // the title drops the extension.
    const QString source = QDir(TestHome::root()).filePath("Team call.WAV");
    ASSERT_TRUE(writeWav(source, 90.9));
    const auto id = controller->importRecording(source);
    ASSERT_TRUE(id);
    QCoreApplication::processEvents();
    const auto m = store->get(*id);
    ASSERT_TRUE(m);
    const QString copy = Uuid::text(*id) + "-import.wav";
    EXPECT_EQ(m->themFile, copy);
    EXPECT_FALSE(m->meFile);
    EXPECT_EQ(m->title, "Team call");
    EXPECT_EQ(m->app, "Imported recording");
    EXPECT_EQ(m->them, "Speaker");
    EXPECT_EQ(m->imported, true);
    EXPECT_NEAR(m->seconds, 90.9, 0.01);
    // The logged length is cut to whole seconds, not rounded: 90.9 gives 90, while the stored
    // length keeps its fraction.
    EXPECT_EQ(TestHome::logLinesStarting("imported recording 90s").size(), 1);
    const QString path = QDir(MeetingStore::dir()).filePath(copy);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // Only the owner may read or write the copy.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(QFileInfo(path).size(), QFileInfo(source).size());
    controller->waitForTasks();
    EXPECT_EQ(processed.load(), 1);

    // The same file again is a second meeting with a copy of its own.
    const auto again = controller->importRecording(source);
    ASSERT_TRUE(again);
    EXPECT_NE(*again, *id);
    controller->waitForTasks();
    EXPECT_TRUE(QFileInfo::exists(QDir(MeetingStore::dir()).filePath(Uuid::text(*again) + "-import.wav")));
}

TEST_F(MeetingControllerTest, ImportNamesAndFailures) {
    const QString bare = QDir(TestHome::root()).filePath("voice memo");
    ASSERT_TRUE(writeWav(bare, 1));
    const auto id = controller->importRecording(bare);
    ASSERT_TRUE(id);
    QCoreApplication::processEvents();
    // A source with no extension gets ".m4a" for its copy, though the content here is WAV.
    EXPECT_EQ(store->get(*id)->themFile, Uuid::text(*id) + "-import.m4a");

    // Not audio: imported with no length, processed anyway.
    const QString text = QDir(TestHome::root()).filePath("notes.txt");
    ASSERT_TRUE(Files::writeAtomic(text, "not audio"));
    const auto notAudio = controller->importRecording(text);
    ASSERT_TRUE(notAudio);
    QCoreApplication::processEvents();
    EXPECT_EQ(store->get(*notAudio)->seconds, 0);

    EXPECT_FALSE(controller->importRecording(QDir(TestHome::root()).filePath("missing.wav")));
    // Exactly one: the missing file. The text file before it did not count as a failed import.
    EXPECT_EQ(TestHome::logLinesStarting("import failed: ").size(), 1);
    controller->waitForTasks();
    QCoreApplication::processEvents();
    // The bare-named file and the text file; the failed import left no meeting behind.
    EXPECT_EQ(store->meetings().size(), 2);
}

}  // namespace
