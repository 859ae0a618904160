// The microphone in use by another program, through the sound server's recording streams.
#include <gtest/gtest.h>

#include <QProcess>
#include <QThread>
#include <memory>
#include <utility>

#include "platform/Microphone.h"
#include "linux/pulse/PulseMicUse.h"
#include "support/AudioRig.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"

namespace {

// Tries the decision by itself, on made-up streams and process ids, without a sound server.
TEST(MicUseRuleTest, OnlyAnotherProgramTakingSoundFromTheDefaultInputCounts) {
    const QString mic = "virtmic";
    const qint64 own = 4242;
    struct Case {
        const char* what;
        PulseMicUse::Stream stream;
        bool counts;
    };
    // The values of a stream are, in order, its input's name, whether that is a monitor, whether a
    // program owns the stream, the process id (0 if not given) and whether it is paused. Each
    // refused row differs from an accepted one in a single value, so it shows that this value
    // alone is enough to refuse.
    const Case cases[] = {
        {"another program on the default input", {"virtmic", false, true, 1000, false}, true},
        {"a program that gives no process", {"virtmic", false, true, 0, false}, true},
        {"our own recording (dictation, meeting, narration)", {"virtmic", false, true, own, false}, false},
        {"another input than the default", {"usb-headset", false, true, 1000, false}, false},
        {"the computer's sound (a monitor)", {"virtmic", true, true, 1000, false}, false},
        {"the server's own stream (loopback, echo canceller)", {"virtmic", false, false, 0, false}, false},
        {"a paused stream", {"virtmic", false, true, 1000, true}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(PulseMicUse::counts(c.stream, mic, own), c.counts) << c.what;
    // The two empty names are equal, so comparing names is not enough: without a default input
    // nothing may count.
    EXPECT_FALSE(PulseMicUse::counts({"", false, true, 1000, false}, "", own)) << "no default input";
}

// Gives each test its own sound server, and keeps the recording programs it starts so that none
// outlives it.
class MicUseRigTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        ASSERT_TRUE(rig.start()) << rig.error().toStdString();
    }
    void TearDown() override {
        // Runs before the members are destroyed, so the recorders end while the rig still exists.
        for (auto& p : recorders) {
            p->kill();
            p->waitForFinished(5000);
        }
        HomeTest::TearDown();
    }
    // Another program recording from `device` (the default input when empty).
    QProcess* record(const QString& device = {}) {
        auto p = std::make_unique<QProcess>();
        QStringList args{"--raw", "--format=s16le", "--rate=16000", "--channels=1"};
        if (!device.isEmpty()) args << "-d" << device;
        // The recorded sound is thrown away; otherwise QProcess would gather it in memory for as
        // long as the program runs.
        p->setStandardOutputFile(QProcess::nullDevice());
        p->start("parec", args);
        recorders.push_back(std::move(p));
        // The list owns the process. The pointer stays good when the list grows, as only the
        // unique_ptr moves. The program may not be running yet, so callers wait for its start.
        return recorders.back().get();
    }

    AudioRig rig;
    std::vector<std::unique_ptr<QProcess>> recorders;
};

TEST_F(MicUseRigTest, AnotherProgramRecordingIsSeenAndItsEndToo) {
    PulseMicUse use;
    EXPECT_FALSE(use.inUse());
    ASSERT_TRUE(waitFor([&] { return !use.inUse(); }, 5));
    QProcess* parec = record();
    ASSERT_TRUE(parec->waitForStarted(5000));
    EXPECT_TRUE(waitFor([&] { return use.inUse(); }, 10)) << "a recording program holds the microphone";
    parec->kill();
    parec->waitForFinished(5000);
    EXPECT_TRUE(waitFor([&] { return !use.inUse(); }, 10)) << "the microphone is free again";
}

TEST_F(MicUseRigTest, OurOwnRecordingAndTheComputersSoundDoNotCount) {
    PulseMicUse use;
    use.inUse();
    // The program's own recording of the microphone.
    QString error;
    std::unique_ptr<MicrophoneStream> own = Microphone::openDefault(error);
    ASSERT_TRUE(own) << error.toStdString();
    // The sound is ignored; what matters is that a recording stream of this very process exists.
    ASSERT_TRUE(own->start([](const float*, int) {}, error)) << error.toStdString();
    // Another program recording what the computer plays.
    QProcess* monitor = record("virt.monitor");
    ASSERT_TRUE(monitor->waitForStarted(5000));
    // Then a real one, so the watch is known to have looked after the two above.
    QProcess* other = record();
    ASSERT_TRUE(other->waitForStarted(5000));
    ASSERT_TRUE(waitFor([&] { return use.inUse(); }, 10));
    other->kill();
    other->waitForFinished(5000);
    EXPECT_TRUE(waitFor([&] { return !use.inUse(); }, 10));
    // Leaves time for a late change to arrive: the answer must stay no, not just pass through it.
    QThread::msleep(500);
    EXPECT_FALSE(use.inUse()) << "our own stream and a monitor's stream still run";
    own->stop();
}

TEST_F(MicUseRigTest, ASoundServerThatComesBackIsFoundAgain) {
    PulseMicUse use;
    use.inUse();
    // The same watcher lives through the stop and the restart, so it has to find the new server by
    // itself.
    rig.stopServer();
    ASSERT_TRUE(rig.startServer()) << rig.error().toStdString();
    QProcess* parec = record();
    ASSERT_TRUE(parec->waitForStarted(5000));
    EXPECT_TRUE(waitFor([&] { return use.inUse(); }, 15));
}

// The change count stands still while the server is quiet and moves with its devices and with the
// server going away: what lets the permission refresh keep its answer.
TEST_F(MicUseRigTest, TheChangeCountMovesWithTheServerOnly) {
    PulseMicUse use;
    const quint64 started = use.changes();
    ASSERT_NE(started, 0u);
    ASSERT_TRUE(waitFor([&] { return use.changes() != started; }, 10)) << "connected";
    quint64 quiet = use.changes();
    ASSERT_TRUE(waitFor(
        [&] {
            const quint64 now = use.changes();
            // Stores the new reading and compares it with the one before, so the wait ends once
            // two readings in a row agree. Readings of 3, 5, 5 give no, then yes.
            return std::exchange(quiet, now) == now;
        },
        10));
    QThread::msleep(300);
    EXPECT_EQ(use.changes(), quiet) << "nothing happened";
    ASSERT_TRUE(rig.removeMicrophone()) << rig.error().toStdString();
    EXPECT_TRUE(waitFor([&] { return use.changes() != quiet; }, 10)) << "the microphone went";
    // Read anew, so that the next wait answers to the server's end rather than to the microphone's
    // removal.
    quiet = use.changes();
    rig.stopServer();
    EXPECT_TRUE(waitFor([&] { return use.changes() != quiet; }, 10)) << "the server went";
}

}  // namespace
