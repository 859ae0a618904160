#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>

#include "linux/permissions/PulseMicrophoneAccess.h"
#include "support/AudioRig.h"
#include "support/ScriptedCalls.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"

using MicrophoneAccessTest = HomeTest;

TEST_F(MicrophoneAccessTest, NoSoundServerMeansNoMicrophone) {
    // A runtime folder of the test's own, so no desktop's sound server is reached, and a client that
    // never starts one by itself.
    const QString runtime = TestHome::root() + "/runtime";
    QDir().mkpath(runtime);
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    const QString clientConf = TestHome::root() + "/client.conf";
    QFile conf(clientConf);
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write("autospawn = no\n");
    conf.close();
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    qputenv("PULSE_CLIENTCONFIG", clientConf.toUtf8());
    qputenv("PULSE_SERVER", ("unix:" + runtime + "/no-server").toUtf8());

    PulseMicrophoneAccess microphone;
    EXPECT_FALSE(microphone.allowed());
    EXPECT_FALSE(microphone.allowed());
}

TEST_F(MicrophoneAccessTest, FollowsTheDefaultInput) {
    AudioRig rig;
    ASSERT_TRUE(rig.start()) << rig.error().toStdString();
    PulseMicrophoneAccess microphone;
    EXPECT_TRUE(waitFor([&] { return microphone.allowed(); }));
    EXPECT_TRUE(microphone.allowed()) << "stays allowed without reopening";
    ASSERT_TRUE(rig.removeMicrophone()) << rig.error().toStdString();
    EXPECT_TRUE(waitFor([&] { return !microphone.allowed(); })) << "the microphone is gone";
}

// The check follows the sound server going away and coming back, as the server's events report it.
TEST_F(MicrophoneAccessTest, FollowsTheSoundServerAwayAndBack) {
    AudioRig rig;
    ASSERT_TRUE(rig.start()) << rig.error().toStdString();
    PulseMicrophoneAccess microphone;
    EXPECT_TRUE(microphone.allowed());
    rig.stopServer();
    EXPECT_TRUE(waitFor([&] { return !microphone.allowed(); })) << "no sound server, no microphone";
    ASSERT_TRUE(rig.startServer()) << rig.error().toStdString();
    EXPECT_TRUE(waitFor([&] { return microphone.allowed(); })) << "the new server's microphone opens";
    ASSERT_TRUE(rig.restart()) << rig.error().toStdString();
    EXPECT_TRUE(waitFor([&] { return microphone.allowed(); }));
}

// While the sound server reports no change the answer is kept and nothing is asked; a change, or a
// service that does not follow changes, asks afresh.
TEST_F(MicrophoneAccessTest, KeepsItsAnswerUntilTheServerReportsAChange) {
    AudioRig rig;
    ASSERT_TRUE(rig.start()) << rig.error().toStdString();
    ScriptedMicUse use;
    use.changeCount = 7;
    PulseMicrophoneAccess microphone;
    EXPECT_TRUE(microphone.allowed());
    ASSERT_TRUE(rig.removeMicrophone()) << rig.error().toStdString();
    EXPECT_TRUE(microphone.allowed()) << "no change reported: the kept answer";
    use.changeCount = 0;
    EXPECT_FALSE(microphone.allowed()) << "changes not followed: asked every time";
    use.changeCount = 7;
    EXPECT_FALSE(microphone.allowed()) << "the count as before, but the answer was worked out since";
}
