// A program that ends right after a feedback sound ends cleanly, however the sound's playing stands.
#include <gtest/gtest.h>

#include <QProcess>

#include "app/Sounds.h"
#include "support/AudioRig.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"

namespace {

const QString sounder = QStringLiteral(PARLUNE_BINARY_DIR "/tests/app/sounder/parlune_test_sounder");

class SoundsQuitTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        ASSERT_TRUE(audio.start()) << audio.error().toStdString();
    }
    AudioRig audio;
};

TEST_F(SoundsQuitTest, TheSoundReachesTheSoundServer) {
    QProcess p;
    p.start(sounder, {QStringLiteral("Pop"), QStringLiteral("hold")});
    ASSERT_TRUE(p.waitForStarted(10000));
    EXPECT_TRUE(waitFor([] { return AudioRig::sinkInputs() > 0; }, 5)) << "the sound never played";
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
}

TEST_F(SoundsQuitTest, EndingRightAfterEachSoundNeverCrashes) {
    constexpr int runs = 8;  // a process gone at once after a sound crashed 15 times in 16
    // The backend's player thread lingers as it leaves the backend's code: a program that unloads the
    // backend under it crashes every time instead of now and then.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(PARLUNE_LINGERING_PLAYER));
    // The backend whose player thread that is, whatever other backends the machine has installed.
    env.insert(QStringLiteral("CANBERRA_DRIVER"), QStringLiteral("alsa"));
    // A sanitizer's runtime would refuse to come after a preloaded library.
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) + QStringLiteral("verify_asan_link_order=0"));
    for (const auto& [name, theme] : Sounds::table()) {
        for (int i = 0; i < runs; ++i) {
            QProcess p;
            p.setProcessEnvironment(env);
            p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p.start(sounder, {name});
            ASSERT_TRUE(p.waitForStarted(10000));
            ASSERT_TRUE(p.waitForFinished(10000)) << name.toStdString();
            EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << name.toStdString() << " run " << i;
            EXPECT_EQ(p.exitCode(), 0) << name.toStdString() << " run " << i;
        }
    }
}

}  // namespace
