// Recordings an ended run left behind, in real AAC files: kept where they hold sound, deleted where not.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "app/VoiceFragments.h"
#include "core/CaptureStore.h"
#include "core/Files.h"
#include "core/Paths.h"
#include "core/Uuid.h"
#include "input/AudioFile.h"
#include "input/Recorder.h"
#include "support/TestHome.h"
#include "support/ToneTrack.h"

namespace {

// A recording as the recorder makes it: `seconds` of a tone at `level` (0: silence).
QString record(const QString& folder, double seconds, float level) {
    const QString path = QDir(folder).filePath("parlune-" + Uuid::text(Uuid::make()) + ".m4a");
    EXPECT_TRUE(writeToneTrack(path, seconds, level));
    return path;
}

// What a process killed mid-recording leaves: the file as it stood, its ending never written.
QString cutShort(const QString& whole, double keep) {
    const QByteArray bytes = Files::read(whole).value_or(QByteArray());
    const QString path = QDir(QFileInfo(whole).path()).filePath("parlune-" + Uuid::text(Uuid::make()) + ".m4a");
    EXPECT_TRUE(Files::writeAtomic(path, bytes.left(qsizetype(double(bytes.size()) * keep))));
    QFile::remove(whole);
    return path;
}

// What a process killed right after the recording began leaves: the file's header and nothing more.
QString killedAtStart(const QString& folder) {
    const QString open = QDir(folder).filePath("open.m4a");
    std::unique_ptr<AudioFile> file = AudioFile::create(open, AudioFormat{48000, 1});
    EXPECT_TRUE(file);
    const QString path = QDir(folder).filePath("parlune-" + Uuid::text(Uuid::make()) + ".m4a");
    EXPECT_TRUE(Files::writeAtomic(path, Files::read(open).value_or(QByteArray())));
    file.reset();
    QFile::remove(open);
    return path;
}

class VoiceFragmentsTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        work = Recorder::folder();
        ASSERT_FALSE(work.isEmpty());
        captures = std::make_unique<CaptureStore>(Paths::captures(), Paths::historyReadable(), Paths::audio());
    }
    QString work;
    std::unique_ptr<CaptureStore> captures;
};

TEST_F(VoiceFragmentsTest, ARecordingWithSoundIsArchivedAndTheRestDeleted) {
    const QString spoken = record(work, 2, 0.3f);
    const QString killed = cutShort(record(work, 3, 0.3f), 0.6);
    const QString silent = record(work, 1, 0);
    const QString headerOnly = killedAtStart(work);
    const QString earlier = record(QDir::tempPath(), 1, 0.3f);  // where earlier versions recorded
    const QString unrelated = QDir(work).filePath("parlune-notes.m4a");
    const QString someoneElses = QDir::temp().filePath("holiday.m4a");
    ASSERT_TRUE(Files::writeAtomic(unrelated, "x") && Files::writeAtomic(someoneElses, "x"));

    const QStringList left = VoiceFragments::leftBehind({work, QDir::tempPath()});
    EXPECT_EQ(left.size(), 5);
    EXPECT_FALSE(left.contains(unrelated));
    EXPECT_FALSE(left.contains(someoneElses));

    EXPECT_EQ(VoiceFragments::recover(left, *captures, Paths::audio(), true), 3);
    for (const QString& file : {spoken, killed, silent, headerOnly, earlier}) EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(QFile::exists(unrelated));
    EXPECT_TRUE(QFile::exists(someoneElses));

    QList<double> lengths;
    for (const Capture& capture : captures->captures()) {
        EXPECT_EQ(capture.mode, VoiceFragments::recoveredMode());
        EXPECT_EQ(capture.app, "?");
        ASSERT_TRUE(capture.audio);
        EXPECT_EQ(*capture.audio, Uuid::text(capture.id) + ".m4a");
        EXPECT_TRUE(QFile::exists(QDir(Paths::audio()).filePath(*capture.audio)));
        lengths << capture.seconds.value_or(0);
    }
    std::sort(lengths.begin(), lengths.end());
    ASSERT_EQ(lengths.size(), 3);
    EXPECT_NEAR(lengths[0], 1, 0.2);  // the earlier version's
    EXPECT_NEAR(lengths[2], 2, 0.2);  // the whole one
    EXPECT_GT(lengths[1], 0.4);       // the killed one, up to its last whole fragment
    EXPECT_LT(lengths[1], 2.5);
}

// A recording being written now (by another Parlune, say) is no earlier run's: neither listed nor taken.
TEST_F(VoiceFragmentsTest, ARecordingBeingWrittenIsLeftToItsWriter) {
    const QString ended = record(work, 1, 0.3f);
    const QString live = QDir(work).filePath("parlune-" + Uuid::text(Uuid::make()) + ".m4a");
    auto recording = AudioFile::create(live, AudioFormat{48000, 1});
    ASSERT_TRUE(recording);
    std::vector<float> tone(48000, 0.3f);
    ASSERT_TRUE(recording->write(AudioBuffer{tone.data(), int(tone.size()), 1, 48000}));

    EXPECT_EQ(VoiceFragments::leftBehind({work}), QStringList{ended});
    // Listed before its writer began: still not taken.
    EXPECT_EQ(VoiceFragments::recover({ended, live}, *captures, Paths::audio(), true), 1);
    EXPECT_TRUE(QFile::exists(live));
    EXPECT_TRUE(recording->write(AudioBuffer{tone.data(), int(tone.size()), 1, 48000}));
    recording.reset();
    EXPECT_EQ(VoiceFragments::leftBehind({work}), QStringList{live}) << "once whole, a later launch may take it";
}

TEST_F(VoiceFragmentsTest, WhenRecordingsAreNotKeptEveryOneGoes) {
    const QString spoken = record(work, 1, 0.3f);
    EXPECT_EQ(VoiceFragments::recover({spoken}, *captures, Paths::audio(), false), 0);
    EXPECT_FALSE(QFile::exists(spoken));
    EXPECT_TRUE(captures->captures().isEmpty());
}

}  // namespace
