#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include "core/Files.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "settings/FeedbackOutbox.h"
#include "support/ScriptedNetworkPath.h"
#include "support/StandInServer.h"
#include "support/StoreFaults.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"

namespace {

const QString kPath = QStringLiteral("/v1/feedback");

class FeedbackServer : public StandInServer {
public:
    explicit FeedbackServer(QList<Answer> answers = {Answer::json({{"ok", true}})}) {
        script(kPath, std::move(answers));
        start();
    }
};

class FeedbackOutboxTest : public HomeTest {
protected:
    QString file() const { return Paths::file(QStringLiteral("feedback.json")); }
    static void useServer(const StandInServer& server) {
        Settings::shared().set(QStringLiteral("feedbackAddress"), server.base());
    }
    // Waits for the round of sending under way to come back to the event loop.
    static bool settled(FeedbackOutbox& outbox) {
        return waitServing([&] { return !outbox.sending(); }, 30);
    }
    ScriptedNetworkPath network{true};
};

TEST_F(FeedbackOutboxTest, AddressesAcceptedForThePost) {
    const struct {
        const char* address;
        std::optional<QString> endpoint;
    } cases[] = {
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"https://feedback.example.org", "https://feedback.example.org/v1/feedback"},
        {" https://feedback.example.org/ ", "https://feedback.example.org/v1/feedback"},
        {"https://example.org/parlune//", "https://example.org/parlune/v1/feedback"},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/v1/feedback"},
        {"http://localhost:9000", "http://localhost:9000/v1/feedback"},
        // The forms carry the user's own words: never in the clear over the network.
        {"http://feedback.example.org", std::nullopt},
        {"ftp://feedback.example.org", std::nullopt},
        {"file:///tmp/x", std::nullopt},
        {"https://user:secret@example.org", std::nullopt},
        {"https://example.org/?to=someone", std::nullopt},
        {"feedback.example.org", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FeedbackOutbox::endpoint(QString::fromUtf8(c.address)), c.endpoint) << c.address;
}

TEST_F(FeedbackOutboxTest, SubmittedFormIsStoredAndSurvivesARestart) {
    QString id;
    {
        FeedbackOutbox outbox(file(), network);
        EXPECT_TRUE(outbox.submit(QStringLiteral("The pill hides my scroll bar"), QStringLiteral(" me@example.org ")));
        ASSERT_EQ(outbox.pending().size(), 1);
        EXPECT_EQ(outbox.pending()[0].contact, "me@example.org");
        id = outbox.pending()[0].id.toString();
    }
    FeedbackOutbox again(file(), network);
    ASSERT_EQ(again.pending().size(), 1);
    EXPECT_EQ(again.pending()[0].id.toString(), id);
    EXPECT_EQ(again.pending()[0].message, "The pill hides my scroll bar");
    EXPECT_EQ(again.pending()[0].contact, "me@example.org");
    EXPECT_EQ(QFile(file()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
}

TEST_F(FeedbackOutboxTest, BlankMessageIsRefused) {
    FeedbackOutbox outbox(file(), network);
    EXPECT_FALSE(outbox.submit(QStringLiteral("  \n\t ")));
    EXPECT_TRUE(outbox.pending().isEmpty());
    EXPECT_FALSE(QFile::exists(file()));
}

TEST_F(FeedbackOutboxTest, WithoutAnAddressNothingIsSent) {
    FeedbackServer server;
    FeedbackOutbox outbox(file(), network);
    outbox.start();
    outbox.submit(QStringLiteral("hello"));
    network.setOnline(false);
    network.setOnline(true);
    outbox.send();
    ASSERT_TRUE(settled(outbox));
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(outbox.pending().size(), 1);
}

TEST_F(FeedbackOutboxTest, SentAtOnceWhenOnlineAndRemovedWhenAccepted) {
    FeedbackServer server;
    useServer(server);
    FeedbackOutbox outbox(file(), network);
    outbox.start();
    QSignalSpy rounds(&outbox, &FeedbackOutbox::sendFinished);
    outbox.submit(QStringLiteral("Typing into the terminal works now"), QStringLiteral("me@example.org"));
    ASSERT_TRUE(waitServing([&] { return rounds.count() == 1; }, 30));
    const QList<StandInServer::Recorded> posts = server.requests(kPath);
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].method, "POST");
    EXPECT_EQ(posts[0].headers.value("content-type"), "application/json");
    const nlohmann::json body = posts[0].json();
    EXPECT_EQ(body.value("message", ""), "Typing into the terminal works now");
    EXPECT_EQ(body.value("contact", ""), "me@example.org");
    EXPECT_FALSE(body.value("id", "").empty());
    EXPECT_FALSE(body.value("date", "").empty());
    EXPECT_TRUE(outbox.pending().isEmpty());
    // Gone from the file too: a restart does not send it twice.
    EXPECT_TRUE(FeedbackOutbox(file(), network).pending().isEmpty());
    // The user's words are never logged.
    for (const QString& line : TestHome::logLines())
        EXPECT_FALSE(line.contains("terminal works")) << line.toStdString();
}

TEST_F(FeedbackOutboxTest, OfflineFormsWaitAndGoWhenTheNetworkComesBack) {
    FeedbackServer server;
    useServer(server);
    network.setOnline(false);
    {
        FeedbackOutbox outbox(file(), network);
        outbox.start();
        outbox.submit(QStringLiteral("first"));
        outbox.submit(QStringLiteral("second"));
        ASSERT_TRUE(settled(outbox));
        EXPECT_TRUE(server.requests().isEmpty());
    }
    // Next launch, still offline; then the network returns.
    FeedbackOutbox outbox(file(), network);
    QSignalSpy rounds(&outbox, &FeedbackOutbox::sendFinished);
    outbox.start();
    EXPECT_EQ(outbox.pending().size(), 2);
    network.setOnline(true);
    ASSERT_TRUE(waitServing([&] { return rounds.count() >= 1 && !outbox.sending(); }, 30));
    const QList<StandInServer::Recorded> posts = server.requests(kPath);
    ASSERT_EQ(posts.size(), 2);
    EXPECT_EQ(posts[0].json().value("message", ""), "first");
    EXPECT_EQ(posts[1].json().value("message", ""), "second");
    EXPECT_TRUE(outbox.pending().isEmpty());
}

TEST_F(FeedbackOutboxTest, RefusedOrUnreachableFormsAreKeptForTheNextTry) {
    FeedbackServer server({StandInServer::Answer::text("busy", 503), StandInServer::Answer::json({{"ok", true}})});
    useServer(server);
    FeedbackOutbox outbox(file(), network);
    outbox.start();
    outbox.submit(QStringLiteral("please"));
    ASSERT_TRUE(waitServing([&] { return server.requests(kPath).size() == 1; }, 30));
    ASSERT_TRUE(settled(outbox));
    EXPECT_EQ(outbox.pending().size(), 1);
    EXPECT_TRUE(TestHome::logLines().contains("feedback: not sent (status 503), kept for later"));
    network.setOnline(false);
    network.setOnline(true);
    ASSERT_TRUE(waitServing([&] { return server.requests(kPath).size() == 2; }, 30));
    ASSERT_TRUE(settled(outbox));
    EXPECT_TRUE(outbox.pending().isEmpty());
    // Nobody listening at all: kept as well.
    Settings::shared().set(QStringLiteral("feedbackAddress"), QStringLiteral("http://127.0.0.1:1/"));
    outbox.submit(QStringLiteral("nobody there"));
    ASSERT_TRUE(settled(outbox));
    EXPECT_EQ(outbox.pending().size(), 1);
}

TEST_F(FeedbackOutboxTest, AnUnreadableOutboxIsSetAsideNotOverwritten) {
    ASSERT_TRUE(Files::writeAtomic(file(), "[{\"id\": 5}"));
    FeedbackOutbox outbox(file(), network);
    EXPECT_TRUE(outbox.pending().isEmpty());
    const QStringList aside = QDir(Paths::dir()).entryList({QStringLiteral("feedback.unreadable-*")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(Files::read(QDir(Paths::dir()).filePath(aside[0])).value_or(QByteArray()), "[{\"id\": 5}");
    outbox.submit(QStringLiteral("after"));
    EXPECT_EQ(FeedbackOutbox(file(), network).pending().size(), 1);
}

TEST_F(FeedbackOutboxTest, EveryFaultOfTheFileKeepsTheFormsAndIsLoggedOnce) {
    StoreFaults::check([] { return Paths::file(QStringLiteral("feedback.json")); },
                       [this] {
                           FeedbackOutbox outbox(Paths::file(QStringLiteral("feedback.json")), network);
                           outbox.submit(QStringLiteral("kept"));
                           return outbox.pending().size() == 1;
                       });
}

TEST_F(FeedbackOutboxTest, TheAllZeroIdIsAnIdLikeAnyOther) {
    const QByteArray stored =
        R"([{"id": "00000000-0000-0000-0000-000000000000", "date": "2026-12-14T14:54:18Z", "message": "Hi"}])";
    ASSERT_TRUE(Files::writeAtomic(file(), stored));
    FeedbackOutbox outbox(file(), network);
    ASSERT_EQ(outbox.pending().size(), 1);
    EXPECT_EQ(outbox.pending()[0].id, QUuid());
    EXPECT_EQ(outbox.pending()[0].message, "Hi");
    EXPECT_TRUE(QDir(Paths::dir()).entryList({QStringLiteral("feedback.unreadable-*")}).isEmpty());
}

TEST_F(FeedbackOutboxTest, QuittingDuringAPostKeepsTheForm) {
    FeedbackServer server({StandInServer::Answer::never()});
    useServer(server);
    {
        FeedbackOutbox outbox(file(), network);
        outbox.start();
        outbox.submit(QStringLiteral("sent as the program quits"));
        ASSERT_TRUE(server.waitForRequests(kPath, 1, 30));
    }  // the post is still waiting for an answer
    const FeedbackOutbox next(file(), network);
    ASSERT_EQ(next.pending().size(), 1);
    EXPECT_EQ(next.pending()[0].message, "sent as the program quits");
}

}  // namespace
