#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "ServiceProcess.h"
#include "platform/permissions/QtMicrophoneAccess.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"

namespace {

class MicrophoneAccessTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        // A runtime folder of the test's own, so no desktop's sound server is ever reached, and a client
        // that never starts one by itself.
        runtime = TestHome::root() + "/runtime";
        QDir().mkpath(runtime);
        ::chmod(QFile::encodeName(runtime).constData(), 0700);
        const QString clientConf = TestHome::root() + "/client.conf";
        QFile conf(clientConf);
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write("autospawn = no\n");
        conf.close();
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
        qputenv("PULSE_RUNTIME_PATH", (runtime + "/pulse").toUtf8());
        qputenv("PULSE_CLIENTCONFIG", clientConf.toUtf8());
        qunsetenv("PULSE_SERVER");
    }

    // A private sound server whose default source is a virtual microphone; false when it cannot run here.
    bool startSoundServer() {
        const QString pulseaudio = QStandardPaths::findExecutable("pulseaudio");
        if (pulseaudio.isEmpty()) return false;
        const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!server.start(
                pulseaudio,
                {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "--log-target=stderr",
                 "--log-level=error", "-L", "module-native-protocol-unix", "-L", "module-null-sink sink_name=virt",
                 "-L", "module-remap-source master=virt.monitor source_name=virtmic"},
                env))
            return false;
        return waitFor([&] {
                   if (!server.running()) return true;
                   return QProcess::execute("pactl", {"set-default-source", "virtmic"}) == 0;
               }) &&
               server.running();
    }

    QString runtime;
    ServiceProcess server;
};

}  // namespace

TEST_F(MicrophoneAccessTest, NoSoundServerMeansNoMicrophone) {
    QtMicrophoneAccess microphone;
    EXPECT_FALSE(microphone.allowed());
    EXPECT_FALSE(microphone.allowed());
}

TEST_F(MicrophoneAccessTest, ADefaultInputThatOpensIsAllowed) {
    ASSERT_TRUE(startSoundServer()) << "the private sound server did not start";
    QtMicrophoneAccess microphone;
    EXPECT_TRUE(waitFor([&] { return microphone.allowed(); }));
    EXPECT_TRUE(microphone.allowed()) << "stays allowed without reopening";
}
