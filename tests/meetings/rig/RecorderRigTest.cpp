/*
 * Records a generated tone through the rig's real sound server and reads the finished files back
 * to check codec, length and level. The fixture prepares the tone and the two track paths, and a
 * test starts the recorder before it hands it to recordTone(), which plays the tone and stops the
 * recording. The files are read after that stop. Two further tests take away the microphone or the
 * whole sound server before the start.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include "input/AacProbe.h"
#include "meetings/MeetingRecorder.h"
#include "meetings/MeetingStore.h"
#include "support/AudioRig.h"
#include "support/Desktop.h"
#include "support/TestHome.h"

namespace {

class RecorderRigTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        rig = Desktop::current();
        ASSERT_TRUE(rig);
        audio = rig->audio();
        ASSERT_TRUE(audio) << rig->error().toStdString();
        meURL = QDir(MeetingStore::dir()).filePath("A-you.m4a");
        themURL = QDir(MeetingStore::dir()).filePath("A-them.m4a");
        tone = QDir(TestHome::root()).filePath("tone.wav");
        // Ten seconds of a 440 Hz sine at half volume. The length and level checks below rest on
        // these numbers.
        ASSERT_EQ(QProcess::execute("sox",
                                    {"-n", "-r", "44100", "-c", "2", tone, "synth", "10", "sine", "440", "vol", "0.5"}),
                  0);
    }
    // Records while the tone plays, and a moment after.
    void recordTone(MeetingRecorder& recorder) {
        ASSERT_TRUE(audio->play(tone)) << audio->error().toStdString();
        ASSERT_TRUE(audio->waitPlayed(30));
        // The pause lets the last of the tone reach the recorder before it stops.
        QThread::msleep(300);
        recorder.stop();
    }

    Desktop* rig = nullptr;
    AudioRig* audio = nullptr;
    QString meURL, themURL, tone;
};

TEST_F(RecorderRigTest, ATenSecondToneIsATrackOfTheOtherSideAndOfTheMicrophone) {
    MeetingRecorder recorder;
    // Atomic, so that the level callback may run on another thread than the test.
    std::atomic<float> loudest{0};
    recorder.onLevel = [&](float, float them) {
        if (them > loudest) loudest = them;
    };
    const MeetingRecorder::Started started = recorder.start(meURL, themURL);
    ASSERT_TRUE(started) << started.error.toStdString();
    recordTone(recorder);

    const AacProbe them = AacProbe::read(themURL);
    ASSERT_TRUE(them.opened);
    EXPECT_EQ(them.codec, "aac");
    EXPECT_EQ(them.sampleRate, 48000);
    EXPECT_EQ(them.channels, 1);
    // The tone lasts 10 seconds. The lower bound allows half a second to be lost, the upper one
    // leaves 3 seconds for starting, waiting and stopping.
    EXPECT_GT(them.seconds, 9.5);
    EXPECT_LT(them.seconds, 13.0);
    EXPECT_GT(loudest.load(), 0.3f);
    // The rig's microphone is the same sink's monitor: it heard the tone too.
    const AacProbe me = AacProbe::read(meURL);
    ASSERT_TRUE(me.opened);
    EXPECT_EQ(me.codec, "aac");
    EXPECT_GT(me.seconds, 9.5);
    EXPECT_GT(recorder.lastSound().secsTo(QDateTime::currentDateTimeUtc()), -1);
}

TEST_F(RecorderRigTest, WithoutAMicrophoneOnlyTheOtherSideIsRecorded) {
    // Must come before start(), which then has to succeed with one side and create no file for the
    // other.
    ASSERT_TRUE(audio->removeMicrophone()) << audio->error().toStdString();
    MeetingRecorder recorder;
    const MeetingRecorder::Started started = recorder.start(meURL, themURL);
    ASSERT_TRUE(started) << started.error.toStdString();
    recordTone(recorder);
    EXPECT_TRUE(AacProbe::read(themURL).opened);
    EXPECT_FALSE(QFileInfo::exists(meURL));
}

TEST_F(RecorderRigTest, WithoutASoundServerTheStartFailsAndLeavesNoFile) {
    audio->stopServer();
    MeetingRecorder recorder;
    const MeetingRecorder::Started started = recorder.start(meURL, themURL);
    EXPECT_FALSE(started);
    // A missing server must not be reported as a refused microphone, since the two are told apart
    // by this flag.
    EXPECT_FALSE(started.refusedMicrophone);
    EXPECT_FALSE(started.error.isEmpty());
    // Stopping after a failed start has to be harmless and must not create a file either.
    recorder.stop();
    EXPECT_TRUE(QDir(MeetingStore::dir()).entryList(QDir::Files).isEmpty());
}

}  // namespace
