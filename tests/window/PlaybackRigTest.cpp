#include <gtest/gtest.h>

#include <QDir>
#include <QPushButton>

#include "core/CaptureStore.h"
#include "core/Paths.h"
#include "core/WordStore.h"
#include "support/AudioRig.h"
#include "support/TestHome.h"
#include "support/ToneTrack.h"
#include "support/WaitFor.h"
#include "window/ui/CaptureEditor.h"

namespace {

class PlaybackRigTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        ASSERT_TRUE(rig.start()) << rig.error().toStdString();
        const QString root = TestHome::root();
        store = std::make_unique<CaptureStore>(root + "/captures.json", root + "/history.md", Paths::audio());
        words = std::make_unique<WordStore>(root + "/words.json");
        ASSERT_TRUE(writeToneTrack(Paths::audio() + "/voice.m4a", 3));
        Capture c;
        c.id = QUuid::createUuid();
        c.at = QDateTime::currentDateTimeUtc();
        c.app = "Notes";
        c.raw = c.text = "hello there";
        c.mode = "groom";
        c.audio = "voice.m4a";
        c.seconds = 3;
        store->add(c);
        id = c.id;
    }
    void TearDown() override { CaptureStore::waitForWrites(); }

    AudioRig rig;
    std::unique_ptr<CaptureStore> store;
    std::unique_ptr<WordStore> words;
    QUuid id;
};

TEST_F(PlaybackRigTest, PlayReachesTheSoundServerAndTheButtonReturnsAtTheEnd) {
    CaptureEditor editor(*store, *words, id);
    ASSERT_FALSE(editor.playButton()->isHidden());
    EXPECT_EQ(editor.playButton()->text(), "Play your voice");
    editor.play();
    EXPECT_EQ(editor.playButton()->text(), "Stop");
    EXPECT_TRUE(waitServing([] { return AudioRig::sinkInputs() > 0; }, 20)) << "no stream reached the sound server";
    EXPECT_TRUE(waitServing([&] { return !editor.playing(); }, 20));
    EXPECT_EQ(editor.playButton()->text(), "Play your voice");
}

TEST_F(PlaybackRigTest, StopAndPlayAgainPlaysToTheEnd) {
    CaptureEditor editor(*store, *words, id);
    editor.play();
    ASSERT_TRUE(waitServing([] { return AudioRig::sinkInputs() > 0; }, 20));
    editor.play();  // Stop
    EXPECT_FALSE(editor.playing());
    EXPECT_EQ(editor.playButton()->text(), "Play your voice");
    waitServing([] { return false; }, 1);
    editor.play();
    // Past the end the first play would have had, the second still plays: the end comes from the player.
    waitServing([] { return false; }, 2.3);
    EXPECT_TRUE(editor.playing());
    EXPECT_TRUE(waitServing([&] { return !editor.playing(); }, 20));
}

TEST_F(PlaybackRigTest, ARecordingOutsideTheAudioFolderIsNeverPlayed) {
    QFile::copy(Paths::audio() + "/voice.m4a", TestHome::root() + "/outside.m4a");
    store->update(id, [](Capture& c) { c.audio = "../outside.m4a"; });
    CaptureEditor editor(*store, *words, id);
    editor.play();
    EXPECT_FALSE(editor.playing());
    store->update(id, [](Capture& c) { c.audio = "missing.m4a"; });
    editor.play();
    EXPECT_FALSE(editor.playing());
}

}  // namespace
