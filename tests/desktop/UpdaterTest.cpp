/*
 * Follows an update check from its configuration to the message shown. An Updater needs an
 * acceptable feed address and key, then a start; only after that does checkNow fetch the feed and
 * pass a verdict to the show callback, which the tests wait for. Some tests replace the fetch with
 * a canned reply, one lets the real fetch talk to local servers, and the rest hand feed bytes
 * straight to the static functions that pick the newest release and word the verdict.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <atomic>

#include "desktop/Updater.h"
#include "support/AnswerMutations.h"
#include "support/StandInServer.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"

namespace {
using UpdaterTest = HomeTest;

TEST_F(UpdaterTest, OnlyAnHttpsFeedWithAKeyIsConfigured) {
    struct Case {
        const char* feed;
        const char* key;
        bool configured;
    } cases[] = {
        {"https://updates.example.org/feed.xml", "k3y", true},
        {"http://updates.example.org/feed.xml", "k3y", false},
        {"HTTPS://updates.example.org/feed.xml", "k3y", false},
        {"https://updates.example.org/feed.xml", "", false},
        {"", "k3y", false},
        {" https://updates.example.org/feed.xml", "k3y", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Updater::isConfigured(QString::fromUtf8(c.feed), QString::fromUtf8(c.key)), c.configured) << c.feed;
    // This build names no feed.
    EXPECT_FALSE(Updater::shared().isConfigured());
}

TEST_F(UpdaterTest, WithoutASetUpNothingStartsAndNothingIsFetched) {
    // The key is present in both rounds, so the feed address alone keeps the updater from
    // starting.
    for (const char* feed : {"", "http://updates.example.org/feed.xml"}) {
        Updater updater(QString::fromUtf8(feed), QStringLiteral("k3y"));
        std::atomic<int> fetched{0};
        updater.setFetch([&](const Http::Request&) {
            ++fetched;
            return Http::Reply{};
        });
        updater.checkNow();  // before start
        updater.startIfConfigured();
        EXPECT_FALSE(updater.started());
        updater.checkNow();
        // Gives queued work a chance to run, so that the count of zero also covers a fetch that
        // was merely postponed.
        QCoreApplication::processEvents();
        EXPECT_EQ(fetched, 0) << feed;
    }
}

TEST_F(UpdaterTest, ACheckReadsTheFeedOnceAndTellsOfANewerVersion) {
    Updater updater(QStringLiteral("https://updates.example.org/feed.xml"), QStringLiteral("k3y"));
    updater.checkNow();  // not started yet: nothing
    updater.startIfConfigured();
    // A second start changes nothing: the one check below still fetches once.
    updater.startIfConfigured();
    ASSERT_TRUE(updater.started());
    // The item carries a title of 99, a readable version 99.1 and a build number 990. The message
    // must use 99.1, and offer the item's link and not the enclosure's address.
    std::atomic<int> fetched{0};
    QString url;
    updater.setFetch([&](const Http::Request& r) {
        ++fetched;
        url = r.url;
        return Http::Reply{
            true,
            200,
            "<rss xmlns:u=\"http://example.org/u\"><channel><item><title>99</title>"
            "<link>https://example.org/parlune-99</link><u:shortVersionString>99.1</u:shortVersionString>"
            "<enclosure url=\"https://example.org/p.tar\" u:version=\"990\"/></item></channel></rss>",
            {}};
    });
    std::optional<Updater::Verdict> shown;
    updater.setShow([&](const Updater::Verdict& v) { shown = v; });
    updater.checkNow();
    ASSERT_TRUE(waitServing([&] { return shown.has_value(); }));
    EXPECT_EQ(fetched, 1);
    EXPECT_EQ(url, QStringLiteral("https://updates.example.org/feed.xml"));
    EXPECT_TRUE(shown->newer);
    EXPECT_TRUE(shown->text.contains(QStringLiteral("Parlune 99.1 is available")));
    EXPECT_TRUE(shown->text.contains(QStringLiteral("<a href=\"https://example.org/parlune-99\">")));
}

// Starts listening on construction, so port() and base() can be used as soon as the object exists.
class FeedServer : public StandInServer {
public:
    explicit FeedServer(Scheme scheme) : StandInServer(0, scheme) { start(); }
};

// The real fetch of an https feed: a redirect may lead to another https address, never to plain http,
// where anyone on the way could answer with a feed of their own.
TEST_F(UpdaterTest, AnHttpsFeedIsNeverReadOverPlainHttp) {
    FeedServer secure(StandInServer::Scheme::https), plain(StandInServer::Scheme::http);
    ASSERT_GT(secure.port(), 0);
    ASSERT_GT(plain.port(), 0);
    // Without this the local server's certificate would be rejected and no redirect would ever be
    // reached.
    Http::alsoTrustForTests(secure.certificateFile());
    const QByteArray feed =
        "<rss xmlns:u=\"http://example.org/u\"><channel><item><title>99</title>"
        "<u:shortVersionString>99.1</u:shortVersionString>"
        "<enclosure url=\"https://example.org/p.tar\" u:version=\"990\"/></item></channel></rss>";
    // Both servers hold the same feed, so a different outcome can only come from the scheme the
    // redirect leads to.
    secure.script(QStringLiteral("/feed.xml"), {StandInServer::Answer::text(feed)});
    plain.script(QStringLiteral("/feed.xml"), {StandInServer::Answer::text(feed)});
    struct Case {
        const char* what;
        QString to;
        bool read;
    };
    const Case cases[] = {
        {"to https", secure.base() + QStringLiteral("feed.xml"), true},
        {"to http", plain.base() + QStringLiteral("feed.xml"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Scripted anew in each round, as the same address first leads to https and then to http.
        secure.script(QStringLiteral("/moved.xml"), {StandInServer::Answer::redirect(c.to)});
        Updater updater(secure.base() + QStringLiteral("moved.xml"), QStringLiteral("k3y"));
        updater.startIfConfigured();
        ASSERT_TRUE(updater.started());
        std::optional<Updater::Verdict> shown;
        updater.setShow([&](const Updater::Verdict& v) { shown = v; });
        updater.checkNow();
        ASSERT_TRUE(waitServing([&] { return shown.has_value(); }, 30));
        EXPECT_EQ(shown->newer, c.read);
        // The user gets the general message and the log the actual reason. The empty request list
        // shows that the redirect was stopped before anything was asked of the plain server, not
        // after its answer was read.
        if (!c.read) {
            EXPECT_EQ(shown->text, QStringLiteral("Couldn't reach the update feed. Try again later."));
            EXPECT_TRUE(plain.requests().isEmpty());
            EXPECT_TRUE(TestHome::logLinesStarting(QStringLiteral("update check: "))
                            .contains(QStringLiteral("update check: redirected away from https")));
        }
    }
    // The added certificate is set through a static call and would otherwise stay in force for
    // later tests.
    Http::alsoTrustForTests(QString());
}

TEST_F(UpdaterTest, FeedsAndVerdicts) {
    const QVersionNumber current(1, 2, 0);
    // Versions compare by number, part by part, so 1.10 is newer than 1.3. One item gives its
    // version as an element, the other as an enclosure attribute. The winner's javascript link is
    // dropped, and the other item's link is not borrowed for it.
    const QByteArray two =
        "<rss><channel>"
        "<item><version>1.3</version><link>https://e.org/13</link></item>"
        "<item><enclosure version=\"1.10\"/><link>javascript:alert(1)</link></item>"
        "</channel></rss>";
    const auto best = Updater::newest(two);
    ASSERT_TRUE(best.has_value());
    EXPECT_EQ(best->version, QVersionNumber(1, 10));
    EXPECT_TRUE(best->link.isEmpty());  // only web links are offered

    // A release of 1.2 is not newer than the current 1.2.0, so the missing last part must not
    // raise an offer.
    EXPECT_FALSE(Updater::verdict({true, 200, "<rss><item><version>1.2</version></item></rss>", {}}, current).newer);
    EXPECT_TRUE(Updater::verdict({true, 200, "<rss><item><version>1.2</version></item></rss>", {}}, current)
                    .text.contains(QStringLiteral("latest version")));
    // A failed connection, a 404 and a body that is not a feed each give a verdict that offers
    // nothing.
    EXPECT_FALSE(Updater::verdict({false, 0, {}, QStringLiteral("timed out")}, current).newer);
    EXPECT_FALSE(Updater::verdict({true, 404, "<rss/>", {}}, current).newer);
    EXPECT_TRUE(
        Updater::verdict({true, 200, "not xml", {}}, current).text.contains(QStringLiteral("couldn't be read")));
    EXPECT_TRUE(Updater::verdict({true, 200, two, {}}, current).newer);
}

// The readable version is the release's version wherever it stands; a build number that comes first
// never is.
TEST_F(UpdaterTest, TheReadableVersionWinsOverABuildNumberInAnyOrder) {
    // Build number and readable version appear as attributes and as elements, in both orders. Read
    // as a version, 120 would beat 1.2.0 and any later 1.x.
    const char* const items[] = {
        R"(<enclosure u:version="120" u:shortVersionString="1.2.0"/>)",
        R"(<enclosure u:shortVersionString="1.2.0" u:version="120"/>)",
        R"(<u:version>120</u:version><enclosure u:shortVersionString="1.2.0"/>)",
        R"(<enclosure u:version="120"/><u:shortVersionString>1.2.0</u:shortVersionString>)",
        R"(<u:version>120</u:version><u:shortVersionString>1.2.0</u:shortVersionString>)",
        R"(<u:shortVersionString>1.2.0</u:shortVersionString><enclosure u:version="120"/>)",
    };
    for (const char* item : items) {
        const QByteArray feed =
            QByteArray(R"(<rss xmlns:u="http://example.org/u"><channel><item>)") + item + "</item></channel></rss>";
        const auto best = Updater::newest(feed);
        ASSERT_TRUE(best.has_value()) << item;
        EXPECT_EQ(best->version, QVersionNumber(1, 2, 0)) << item;
        // Checked against two current versions: 1.1 must be offered 1.2.0, and 1.2.0 must be
        // offered nothing. The second would fail if 120 were taken for the version.
        const Updater::Verdict v = Updater::verdict({true, 200, feed, {}}, QVersionNumber(1, 1));
        EXPECT_TRUE(v.text.contains(QStringLiteral("Parlune 1.2.0 is available"))) << v.text.toStdString();
        EXPECT_FALSE(Updater::verdict({true, 200, feed, {}}, QVersionNumber(1, 2, 0)).newer) << item;
    }
}
// A feed of any shape is read without a fault: a mangled version is no version, and the other item's
// still counts; a feed cut short keeps what came whole.
TEST_F(UpdaterTest, AnOddFeedNeverThrowsAndAnOddItemLeavesTheOthers) {
    const QByteArray feed = R"(<rss xmlns:u="http://example.org/u"><channel>)"
                            R"(<item><version>1.4.0</version><link>https://e.org/14</link></item>)"
                            R"(<item><enclosure u:version="130" u:shortVersionString="1.3.0"/></item>)"
                            "</channel></rss>";
    // The untouched feed comes first, so that later failures can be put down to the mutation.
    ASSERT_EQ(Updater::newest(feed)->version, QVersionNumber(1, 4, 0));
    int mutants = 0;
    AnswerMutations::forEachText(feed, {"1.4.0", "1.3.0", "130", "https://e.org/14"},
                                 [&](const AnswerMutations::Mutant& m) {
                                     ++mutants;
                                     std::optional<Updater::Release> best;
                                     // A failed assertion leaves only this lambda, so the
                                     // remaining mutants are still tried.
                                     ASSERT_NO_THROW(best = Updater::newest(m.body)) << m.what;
                                     // Mutants of these two kinds may leave no whole item behind,
                                     // so for them it is enough that nothing is thrown.
                                     if (m.kind != "cut" && m.kind != "deep") {
                                         ASSERT_TRUE(best) << m.what;
                                         // With any other field mangled, the 1.4.0 item is intact
                                         // and sets the lower bound. It is not an exact match,
                                         // because a mangled 1.3.0 may read as something higher.
                                         if (m.field != "1.4.0") {
                                             EXPECT_GE(best->version, QVersionNumber(1, 4, 0)) << m.what;
                                         }
                                     }
                                     (void)Updater::verdict({true, 200, m.body, {}}, QVersionNumber(1, 2));
                                 });
    // Keeps the test from passing without having tried anything, should the helper find no fields
    // to mangle.
    EXPECT_GT(mutants, 20);
}
}  // namespace
