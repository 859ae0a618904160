// The helper that gives a server a network of its own, started as the speech server's is: in the
// network it makes, our own loopback's servers are out of reach; where it cannot make one (here: inside a
// user namespace that allows no more), it says why first thing and the sockets it hands over reach the
// shared loopback, as before.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include "core/Files.h"
#include "core/Http.h"
#include "linux/process/ChildProcess.h"
#include "linux/process/PrivateNetwork.h"
#include "support/StandInServer.h"
#include "support/TestHome.h"

namespace {

class Loopback : public StandInServer {
public:
    Loopback() { start(); }
};

using PrivateNetworkTest = HomeTest;

TEST_F(PrivateNetworkTest, IsolatesWhereItCanAndSaysWhyWhereItCannot) {
    if (QProcess::execute(QStringLiteral("unshare"),
                          {QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("true")}) != 0)
        GTEST_SKIP() << "no user namespaces here";
    const std::optional<QString> helper = PrivateNetwork::helper();
    ASSERT_TRUE(helper);
    Loopback ours;
    ours.script(QStringLiteral("/health"), {StandInServer::Answer::text("ok")});
    struct Case {
        const char* what;
        QStringList wrapper;  // what the helper runs under
        bool isolated;
    };
    const Case cases[] = {
        {"free", {}, true},
        {"no namespaces left",
         {QStringLiteral("unshare"), QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("sh"),
          QStringLiteral("-c"), QStringLiteral("echo 0 > /proc/sys/user/max_user_namespaces && exec \"$0\" \"$@\"")},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::shared_ptr<PrivateNetwork> network = PrivateNetwork::make();
        ASSERT_TRUE(network);
        const QStringList line = c.wrapper + QStringList{*helper, QStringLiteral("/bin/sleep"), QStringLiteral("30")};
        const QString log = QDir(TestHome::root()).filePath(QStringLiteral("isolate.log"));
        QString error;
        const std::shared_ptr<ChildProcess> child =
            ChildProcess::launch(QStandardPaths::findExecutable(line[0]), line.mid(1), log, &error,
                                 ChildProcess::serverEnvironment(), QString(), network->childEnd());
        network->childStarted();
        ASSERT_TRUE(child) << qPrintable(error);
        EXPECT_EQ(network->isolated(), c.isolated);
        Http::Request request;
        request.url = ours.base() + QStringLiteral("health");
        request.timeout = 10;
        request.openSocket = [network] { return network->connect(); };
        EXPECT_EQ(Http::send(request).delivered, !c.isolated);
        const QByteArray said = Files::read(log).value_or(QByteArray());
        if (c.isolated)
            EXPECT_TRUE(said.isEmpty()) << said.constData();
        else
            EXPECT_EQ(said,
                      "parlune-isolate: no private network namespace: No space left on device; the server "
                      "shares this computer's loopback\n");
        child->kill();
    }
}

}  // namespace
