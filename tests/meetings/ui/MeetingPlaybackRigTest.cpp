// "Play from here" on the rig's real sound server: the line's own track reaches the server as a stream,
// from the line's moment, and the stream goes when the page does.
#include <gtest/gtest.h>

#include <QDir>
#include <QPushButton>

#include "meetings/ui/MeetingDetail.h"
#include "meetings/ui/MeetingPageFixture.h"
#include "meetings/ui/TrackPlayer.h"
#include "support/AudioRig.h"
#include "support/ToneTrack.h"
#include "support/WaitFor.h"

namespace {

class MeetingPlaybackRigTest : public MeetingPageTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(rig.start()) << rig.error().toStdString();
        MeetingPageTest::SetUp();
    }
    AudioRig rig;
};

TEST_F(MeetingPlaybackRigTest, EachSideOfTheCallPlaysItsOwnTrackUntilThePageGoes) {
    Meeting m = meeting("Sync", {"me first", "then them"});
    m.segments[1].start = 3;
    m.meFile = Uuid::text(m.id) + "-you.m4a";
    m.themFile = Uuid::text(m.id) + "-them.m4a";
    ASSERT_TRUE(writeToneTrack(QDir(MeetingStore::dir()).filePath(*m.meFile), 2));
    ASSERT_TRUE(writeToneTrack(QDir(MeetingStore::dir()).filePath(*m.themFile), 20));
    store->add(m);
    auto page = std::make_unique<MeetingDetail>(*store, *controller, m.id, std::nullopt, [] {});
    page->show();

    // The user's line plays the short track to its end.
    page->transcriptRows()[0]->timeButton()->click();
    ASSERT_TRUE(waitServing([] { return AudioRig::sinkInputs() > 0; }, 20)) << "no stream reached the sound server";
    ASSERT_TRUE(page->player());
    EXPECT_TRUE(page->player()->path().endsWith("-you.m4a"));
    EXPECT_TRUE(waitServing([&] { return !page->player()->active(); }, 20));

    // The other side's line plays the other track; closing the page ends its stream.
    page->transcriptRows()[1]->timeButton()->click();
    ASSERT_TRUE(page->player());
    EXPECT_TRUE(page->player()->path().endsWith("-them.m4a"));
    EXPECT_DOUBLE_EQ(page->player()->from(), 2.7);
    ASSERT_TRUE(waitServing([] { return AudioRig::sinkInputs() > 0; }, 20));
    waitServing([] { return false; }, 1);
    EXPECT_TRUE(page->player()->active());       // 17 s of track are left
    EXPECT_GE(page->player()->position(), 2.7);  // from the line's moment, not the start
    page.reset();
    EXPECT_TRUE(waitServing([] { return AudioRig::sinkInputs() == 0; }, 20)) << "the stream outlived its page";
}

}  // namespace
