/*
 * Tests MeetingRecorder without sound hardware. The recorder gets two stream factories, and the
 * test keeps a shared Control for each side, through which it feeds buffers, makes a start be
 * refused and counts starts and stops. A fed buffer goes through the recorder to the level
 * callback, the time of the last sound and, between start and stop, the track file of its side.
 * The tests then look at the files, at those reports and at the log.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <vector>

#include "meetings/AudioProbe.h"
#include "meetings/MeetingFixture.h"
#include "meetings/MeetingRecorder.h"
#include "meetings/MeetingStore.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"

namespace {

// Holds the controls for both sides and the two track paths; each test makes its own recorder, so
// it can set onLevel before start.
class MeetingRecorderTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        me = std::make_shared<FedStream::Control>();
        them = std::make_shared<FedStream::Control>();
        meURL = QDir(MeetingStore::dir()).filePath("A-you.m4a");
        themURL = QDir(MeetingStore::dir()).filePath("A-them.m4a");
    }
    MeetingRecorder::Sources sources(bool withMicrophone = true, bool withSystem = true) {
        // The factories hold their own shared pointers, so a control lives as long as any stream
        // or source that uses it.
        auto m = me;
        auto t = them;
        // The first factory is the microphone and the second the system sound. A side that is
        // switched off returns null and puts its reason in error.
        return MeetingRecorder::Sources{[m, withMicrophone](QString& error) -> std::unique_ptr<MicrophoneStream> {
                                            if (!withMicrophone) {
                                                error = "No microphone found";
                                                return nullptr;
                                            }
                                            // The two sides differ in rate and channel count on
                                            // purpose, so a track written in the other side's
                                            // format would show up as a wrong duration.
                                            return std::make_unique<FedStream>(m, 44100, 2);
                                        },
                                        [t, withSystem](QString& error) -> std::unique_ptr<MicrophoneStream> {
                                            if (!withSystem) {
                                                error = "No sound server found";
                                                return nullptr;
                                            }
                                            return std::make_unique<FedStream>(t, 48000, 1);
                                        }};
    }
    // lastSound is compared with this clock, so time in these tests moves when advance is called
    // and not by waiting.
    ManualClock clock;
    std::shared_ptr<FedStream::Control> me, them;
    QString meURL, themURL;
};

TEST(MeetingRecorderPeak, EverySixteenthSampleOfTheFirstChannel) {
    struct Case {
        const char* name;
        std::vector<float> samples;
        int channels;
        float peak;
    };
    // With one channel the samples looked at are 0, 16, 32 and 48. The 0.9 at 5 is passed over,
    // and the -0.3 at 32 counts by its size, giving 0.3.
    std::vector<float> between(64, 0.0f);
    between[5] = 0.9f;  // not a multiple of 16
    between[32] = -0.3f;
    // 64 samples in two channels are 32 frames, of which frames 0 and 16 are looked at. Their
    // first channel sits at samples 0 and 32, so the peak is 0.1 and the 0.8 at sample 1 is
    // ignored.
    std::vector<float> stereo(64, 0.0f);
    stereo[1] = 0.8f;   // second channel of frame 0
    stereo[32] = 0.1f;  // first channel of frame 16
    const Case cases[] = {
        {"a loud sample between the looked-at ones", between, 1, 0.3f},
        {"only the first channel", stereo, 2, 0.1f},
        {"empty", {}, 1, 0.0f},
    };
    for (const Case& c : cases) {
        // The buffer points into the case's own vector and takes a frame count, hence the division
        // by channels. The empty case has 0 frames and must give 0.
        const AudioBuffer buffer{c.samples.data(), int(c.samples.size()) / c.channels, c.channels, 48000};
        EXPECT_FLOAT_EQ(MeetingRecorder::peak(buffer), c.peak) << c.name;
    }
}

TEST_F(MeetingRecorderTest, OnlyAPeakAboveTheThresholdIsASound) {
    MeetingRecorder recorder(sources());
    ASSERT_TRUE(recorder.start(meURL, themURL));
    const QDateTime began = clock.now();
    // Time moves before the quiet buffers, so that taking one of them for a sound would change
    // lastSound, which begins at the time of the start.
    clock.advance(10);
    ASSERT_TRUE(them->feed(0.02f, 1024));  // exactly at the threshold: silence
    ASSERT_TRUE(me->feed(0.0f, 1024));
    EXPECT_EQ(recorder.lastSound(), began);
    clock.advance(10);
    ASSERT_TRUE(me->feed(0.021f, 1024));
    EXPECT_EQ(recorder.lastSound(), clock.now());
    recorder.stop();
}

TEST_F(MeetingRecorderTest, EachTrackIsMadeAtItsFirstBufferInThatBuffersFormat) {
    MeetingRecorder recorder(sources());
    std::vector<std::pair<float, float>> levels;
    recorder.onLevel = [&](float m, float t) { levels.emplace_back(m, t); };
    ASSERT_TRUE(recorder.start(meURL, themURL));
    EXPECT_FALSE(QFileInfo::exists(meURL));
    // The count is in frames: 50 * 1024 / 44100 is about 1.16 s, the duration checked below.
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(me->feed(0.5f, 1024));
    recorder.stop();
    EXPECT_TRUE(QFileInfo::exists(meURL));
    EXPECT_FALSE(QFileInfo::exists(themURL));  // that side never delivered a buffer
    // Stops the test here if no levels came, as the next lines index the list.
    ASSERT_EQ(levels.size(), 50u);
    EXPECT_FLOAT_EQ(levels[0].first, 0.5f);
    // Each report carries the level of the side the buffer came from; -1 marks the other side as
    // having no reading, which differs from a silent 0.
    EXPECT_FLOAT_EQ(levels[0].second, -1.0f);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(meURL).constData(), &info), 0);
    // The recording can be read and written by its owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_NEAR(AudioProbe::seconds(meURL).value_or(0), 50 * 1024 / 44100.0, 0.05);
}

TEST_F(MeetingRecorderTest, AfterStopBuffersAreNotWrittenButStillReported) {
    MeetingRecorder recorder(sources());
    int reports = 0;
    recorder.onLevel = [&](float, float) { ++reports; };
    ASSERT_TRUE(recorder.start(meURL, themURL));
    recorder.stop();
    // Calls handle directly, as a buffer arriving late would, because the streams have already
    // stopped. The temporary vector lives until the end of this statement, so its data is valid
    // throughout the call.
    recorder.handle(MeetingRecorder::Track::them, AudioBuffer{std::vector<float>(256, 0.5f).data(), 256, 1, 48000});
    EXPECT_EQ(reports, 1);
    EXPECT_FALSE(QFileInfo::exists(themURL));
    EXPECT_EQ(them->stops.load(), 1);
    EXPECT_EQ(me->stops.load(), 1);
}

TEST_F(MeetingRecorderTest, NoMicrophoneRecordsTheOtherSideAlone) {
    // A missing microphone is logged and the recording goes on, whereas the next test shows that a
    // missing system source fails the start.
    MeetingRecorder recorder(sources(false));
    ASSERT_TRUE(recorder.start(meURL, themURL));
    ASSERT_TRUE(them->feed(0.3f, 4096));
    recorder.stop();
    EXPECT_TRUE(QFileInfo::exists(themURL));
    EXPECT_FALSE(QFileInfo::exists(meURL));
    EXPECT_EQ(TestHome::logLinesStarting("meeting: no microphone (No microphone found)").size(), 1);
}

TEST_F(MeetingRecorderTest, FailedStartsLeaveNothingBehind) {
    {
        MeetingRecorder recorder(sources(true, false));
        const MeetingRecorder::Started started = recorder.start(meURL, themURL);
        EXPECT_FALSE(started);
        // The text is the one the source factory put in error, passed on unchanged.
        EXPECT_EQ(started.error, "No sound server found");
        EXPECT_FALSE(started.refusedMicrophone);
        recorder.stop();  // after a failed start: nothing to close
    }
    {
        me->refuse = true;
        MeetingRecorder recorder(sources());
        const MeetingRecorder::Started started = recorder.start(meURL, themURL);
        EXPECT_FALSE(started);
        EXPECT_TRUE(started.refusedMicrophone);
        // The microphone is started first, so its refusal ends the start before the other side is
        // touched.
        EXPECT_EQ(them->starts.load(), 0);
    }
    {
        // The controls are shared by all three blocks, so the earlier refusal must be taken back
        // to get as far as the second stream.
        me->refuse = false;
        them->refuse = true;
        MeetingRecorder recorder(sources());
        // The microphone had started: whatever it wrote goes with the failed start.
        recorder.onLevel = [&](float, float) {};
        const MeetingRecorder::Started started = recorder.start(meURL, themURL);
        EXPECT_FALSE(started);
        EXPECT_FALSE(started.refusedMicrophone);
        // feed returns false once the stream is stopped, which shows that the failed start also
        // shut down the side that had begun.
        EXPECT_FALSE(me->feed(0.5f, 1024));  // stopped again
    }
    EXPECT_TRUE(QDir(MeetingStore::dir()).entryList(QDir::Files).isEmpty());
}

}  // namespace
