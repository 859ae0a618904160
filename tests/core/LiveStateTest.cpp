#include <gtest/gtest.h>

#include <QSignalSpy>

#include "core/LiveState.h"
#include "core/PermissionWatch.h"
#include "support/ManualClock.h"
#include "support/ScriptedPermissions.h"
#include "support/TestHome.h"

namespace {
class LiveStateTest : public HomeTest {
protected:
    ManualClock clock;
    LiveState state;
    ScriptedMicrophoneAccess microphone;
    ScriptedTypingAccess typing;
};
}  // namespace

TEST_F(LiveStateTest, PermissionsAreFalseUntilTheFirstRefreshAtStart) {
    EXPECT_FALSE(state.micAllowed());
    EXPECT_FALSE(state.typingAllowed());
    EXPECT_FALSE(state.recording());
    EXPECT_FALSE(state.processing());
    microphone.answer = true;
    typing.answer = true;
    QSignalSpy mic(&state, &LiveState::micAllowedChanged), typed(&state, &LiveState::typingAllowedChanged);
    PermissionWatch watch(state, microphone, typing);
    watch.start();
    EXPECT_TRUE(state.micAllowed());
    EXPECT_TRUE(state.typingAllowed());
    EXPECT_EQ(mic.count(), 1);
    EXPECT_EQ(typed.count(), 1);
}

TEST_F(LiveStateTest, ARefreshThatFindsNothingChangedAnnouncesNothing) {
    microphone.answer = true;
    PermissionWatch watch(state, microphone, typing);
    watch.start();
    QSignalSpy any(&state, &LiveState::changed);
    clock.advance(15);
    EXPECT_EQ(microphone.asked, 11) << "once at start, then every 1.5 s";
    EXPECT_EQ(typing.asked, 11);
    EXPECT_EQ(any.count(), 0);
}

TEST_F(LiveStateTest, AChangeOfAccessShowsWithinOneInterval) {
    PermissionWatch watch(state, microphone, typing);
    watch.start();
    QSignalSpy mic(&state, &LiveState::micAllowedChanged), typed(&state, &LiveState::typingAllowedChanged);
    microphone.answer = true;
    clock.advance(1.5);
    EXPECT_TRUE(state.micAllowed());
    ASSERT_EQ(mic.count(), 1);
    EXPECT_EQ(mic.at(0).at(0).toBool(), true);

    microphone.answer = false;
    typing.answer = true;
    clock.advance(1.49);
    EXPECT_TRUE(state.micAllowed()) << "not asked again yet";
    clock.advance(0.01);
    EXPECT_FALSE(state.micAllowed());
    EXPECT_TRUE(state.typingAllowed());
    EXPECT_EQ(mic.count(), 2);
    EXPECT_EQ(typed.count(), 1);

    watch.stop();
    microphone.answer = true;
    clock.advance(10);
    EXPECT_FALSE(state.micAllowed()) << "a stopped watch asks no more";
}

TEST_F(LiveStateTest, RunFlagsAreAnnouncedOnEveryWrite) {
    QSignalSpy recording(&state, &LiveState::recordingChanged), processing(&state, &LiveState::processingChanged);
    QSignalSpy any(&state, &LiveState::changed);
    state.setRecording(true);
    state.setRecording(false);
    state.setProcessing(true);
    state.setProcessing(false);
    state.setProcessing(false);  // a dropped write-up: written again although already false
    EXPECT_EQ(recording.count(), 2);
    EXPECT_EQ(processing.count(), 3);
    EXPECT_EQ(any.count(), 5);
    EXPECT_FALSE(state.processing());
}

TEST_F(LiveStateTest, SharedStateIsOneInstance) {
    EXPECT_EQ(&LiveState::shared(), &LiveState::shared());
    EXPECT_FALSE(LiveState::shared().recording());
}
