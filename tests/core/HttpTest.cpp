#include <gtest/gtest.h>

#include "core/Http.h"
#include "support/StandInServer.h"
#include "support/TestHome.h"

namespace {
// A stand-in with one scripted path.
class Server : public StandInServer {
public:
    explicit Server(QList<Answer> answers) {
        script("/x", std::move(answers));
        start();
    }
};

Http::Request get(const QString& url, double timeout = 20) {
    Http::Request request;
    request.url = url;
    request.timeout = timeout;
    return request;
}
}  // namespace

// These run on the real clock: the waits are short and only their ending is asserted.
TEST(HttpTest, DeliversStatusAndBodyOfAnyAnswer) {
    Server server({StandInServer::Answer::text("busy", 503)});
    const Http::Reply reply = Http::send(get(server.base() + "x"));
    EXPECT_TRUE(reply.delivered);
    EXPECT_EQ(reply.status, 503);
    EXPECT_EQ(reply.body, "busy");
}

TEST(HttpTest, PostsItsBodyAndHeaders) {
    Server server({StandInServer::Answer::json({{"ok", true}})});
    Http::Request request = get(server.base() + "x");
    request.method = "POST";
    request.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer k"}};
    request.body = R"({"a":1})";
    EXPECT_TRUE(Http::send(request).delivered);
    const auto seen = server.requests("/x");
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].body, R"({"a":1})");
    EXPECT_EQ(seen[0].headers.value("authorization"), "Bearer k");
}

TEST(HttpTest, FailuresAreNotDelivered) {
    int closedPort;
    {
        Server gone({});
        closedPort = gone.port();
    }
    EXPECT_FALSE(Http::send(get(QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort))).delivered);

    Server silent({StandInServer::Answer::never()});
    const Http::Reply late = Http::send(get(silent.base() + "x", 0.2));
    EXPECT_FALSE(late.delivered);
    EXPECT_EQ(late.error, "timed out");

    Server large({StandInServer::Answer::text(QByteArray(2000, 'x'))});
    Http::Request capped = get(large.base() + "x");
    capped.maxBytes = 1000;
    EXPECT_FALSE(Http::send(capped).delivered);
    EXPECT_TRUE(Http::send(get(large.base() + "x")).delivered);

    EXPECT_FALSE(Http::send(get("file:///etc/passwd")).delivered);  // only http and https
}

TEST(HttpTest, StopEndsAWaitingCall) {
    Server silent({StandInServer::Answer::never()});
    std::stop_source stop;
    Http::Request request = get(silent.base() + "x", 60);
    request.stop = stop.get_token();
    std::thread stopper([&] {
        silent.waitForRequests("/x", 1);
        stop.request_stop();
    });
    const Http::Reply reply = Http::send(request);
    stopper.join();
    EXPECT_FALSE(reply.delivered);
    EXPECT_EQ(reply.error, "stopped");
}
