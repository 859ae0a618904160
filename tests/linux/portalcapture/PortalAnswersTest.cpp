/*
 * Feeds hand-built portal answers to the parsers in PortalAnswers and checks the values and the
 * error texts they give, with no bus or desktop. Most checks run through tables whose rows pair a
 * response code and a result map with what is expected, and a row's name is printed when it fails.
 * Code 0 lets the results count; the rows with another code expect an error, some of them with
 * usable results beside it.
 */
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include "linux/portalcapture/PortalAnswers.h"

namespace {

// The value is a QVariant so that a row can also put a number, a list or an object path under the
// key.
QVariantMap uri(const QVariant& value) { return {{QStringLiteral("uri"), value}}; }

TEST(PortalAnswers, AScreenshotAnswerNamesALocalPictureOrSaysWhyNot) {
    const QString none = QStringLiteral("The desktop took the screenshot but named no picture file.");
    // Percent escapes are decoded as UTF-8, so %20 becomes a space and %C3%A9 the one letter é. A
    // file uri that names a host is refused, as its path belongs to another machine. The cancelled
    // row carries a good uri and must still give no path: the code decides before the uri does.
    const struct {
        const char* name;
        uint code;
        QVariantMap results;
        QString path;
        QString error;
    } cases[] = {
        {"a file", 0, uri(QStringLiteral("file:///home/u/Pictures/Screenshot_20261228_081507.png")),
         QStringLiteral("/home/u/Pictures/Screenshot_20261228_081507.png"), {}},
        {"escaped", 0, uri(QStringLiteral("file:///home/u/Bilder/Screen%20shot%C3%A9.png")),
         QStringLiteral("/home/u/Bilder/Screen shot\u00e9.png"), {}},
        {"in a variant", 0, uri(QVariant::fromValue(QDBusVariant(QStringLiteral("file:///tmp/a.png")))),
         QStringLiteral("/tmp/a.png"), {}},
        {"dots cleaned", 0, uri(QStringLiteral("file:///tmp/x/../a.png")), QStringLiteral("/tmp/a.png"), {}},
        {"no uri", 0, {}, {}, none},
        {"empty", 0, uri(QString()), {}, none},
        {"a number", 0, uri(7), {}, none},
        {"a list", 0, uri(QStringList{QStringLiteral("file:///tmp/a.png")}), {}, none},
        {"an object path", 0, uri(QVariant::fromValue(QDBusObjectPath("/tmp/a"))), {}, none},
        {"another scheme", 0, uri(QStringLiteral("https://example.org/a.png")), {}, none},
        {"a document portal uri", 0, uri(QStringLiteral("document:///a.png")), {}, none},
        {"another computer", 0, uri(QStringLiteral("file://far.example/tmp/a.png")), {}, none},
        {"a relative path", 0, uri(QStringLiteral("file:a.png")), {}, none},
        {"no scheme", 0, uri(QStringLiteral("/tmp/a.png")), {}, none},
        {"cancelled", 1, uri(QStringLiteral("file:///tmp/a.png")), {},
         QStringLiteral("The desktop turned down the screenshot.")},
        {"failed", 2, {}, {}, QStringLiteral("The desktop's portal could not make the screenshot.")},
        {"an unknown code", 77, {}, {}, QStringLiteral("The desktop's portal could not make the screenshot.")},
    };
    for (const auto& c : cases) {
        const PortalAnswers::Picture got = PortalAnswers::screenshot(c.code, c.results);
        // Both fields are compared in each row, so a success must leave the error empty and a
        // failure must leave the path empty.
        EXPECT_EQ(got.path, c.path) << c.name;
        EXPECT_EQ(got.error, c.error) << c.name;
    }
}

TEST(PortalAnswers, ASessionHandleIsTextOrAnObjectPath) {
    // The handle is accepted as text too, provided that it looks like an object path: "session"
    // has no leading slash and is refused. The last row holds the valid path "/a" under code 1, so
    // a refusal outweighs a good handle.
    const struct {
        const char* name;
        uint code;
        QVariantMap results;
        QString handle;
    } cases[] = {
        {"text", 0, {{QStringLiteral("session_handle"), QStringLiteral("/org/freedesktop/portal/desktop/session/1_13/p")}},
         QStringLiteral("/org/freedesktop/portal/desktop/session/1_13/p")},
        {"object path", 0,
         {{QStringLiteral("session_handle"), QVariant::fromValue(QDBusObjectPath("/org/freedesktop/portal/desktop/session/a"))}},
         QStringLiteral("/org/freedesktop/portal/desktop/session/a")},
        {"missing", 0, {}, {}},
        {"not a path", 0, {{QStringLiteral("session_handle"), QStringLiteral("session")}}, {}},
        {"a number", 0, {{QStringLiteral("session_handle"), 3}}, {}},
        {"refused", 1, {{QStringLiteral("session_handle"), QStringLiteral("/a")}}, {}},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_EQ(PortalAnswers::session(c.code, c.results, error), c.handle) << c.name;
        // An error is set exactly when no handle comes back; a caller can test either one.
        EXPECT_EQ(error.isEmpty(), !c.handle.isEmpty()) << c.name;
    }
}

// One entry of the streams list, a node id and its properties, in the shape of a D-Bus struct
// already opened into a list. The node is a QVariant so that ids of a wrong type can be tried.
QVariantList stream(const QVariant& node, const QVariantMap& props) { return {node, props}; }
QVariantList pair(int a, int b) { return {a, b}; }

TEST(PortalAnswers, AStartedSessionGivesItsStreamsAndTokenWhateverElseComes) {
    const QVariantMap sized{{QStringLiteral("size"), pair(1280, 800)}, {QStringLiteral("source_type"), 1u}};
    const QVariantMap placed{{QStringLiteral("size"), pair(1920, 1080)}, {QStringLiteral("position"), pair(1280, 0)}};
    // Both properties are malformed: the size is text, and mid(0, 1) leaves the position one
    // number, 1. The stream itself must survive, without a size or a position.
    const QVariantMap odd{{QStringLiteral("size"), QStringLiteral("big")}, {QStringLiteral("position"), pair(1, 2).mid(0, 1)}};
    // Eight entries of which four are usable: 43, 44, 46 and 47. Dropped are the bare number 5,
    // the id given as text, the id 0 and the empty list. Node 47 comes with no properties at all
    // and is still kept.
    const QVariantMap results{
        {QStringLiteral("streams"), QVariantList{stream(43u, sized), stream(44u, placed), QVariant(5),
                                                 stream(QStringLiteral("45"), sized), stream(0u, sized),
                                                 QVariantList{}, stream(46u, odd), QVariantList{47u}}},
        {QStringLiteral("restore_token"), QStringLiteral("aa7c59bd-14d4-40eb-a2c2-ed7c6464ba99")}};
    const PortalAnswers::Started got = PortalAnswers::started(0, results);
    EXPECT_TRUE(got.error.isEmpty());
    EXPECT_EQ(got.restoreToken, QStringLiteral("aa7c59bd-14d4-40eb-a2c2-ed7c6464ba99"));
    // Asserted rather than expected, as the lines below index the list up to 3. The kept streams
    // stay in the order in which they were sent.
    ASSERT_EQ(got.streams.size(), 4);
    EXPECT_EQ(got.streams[0].node, 43u);
    EXPECT_EQ(got.streams[0].size, QSize(1280, 800));
    EXPECT_FALSE(got.streams[0].position);
    EXPECT_EQ(got.streams[1].position, QPoint(1280, 0));
    EXPECT_EQ(got.streams[2].node, 46u);
    EXPECT_TRUE(got.streams[2].size.isEmpty());
    EXPECT_FALSE(got.streams[2].position);
    EXPECT_EQ(got.streams[3].node, 47u);

    // A token alone is no success, and neither are streams whose ids are negative or fractional.
    // The rows with code 1 and 2 reuse the full results from above, so good streams do not hide a
    // refusal.
    const struct {
        const char* name;
        uint code;
        QVariantMap results;
        QString error;
    } failures[] = {
        {"no streams", 0, {{QStringLiteral("restore_token"), QStringLiteral("t")}},
         QStringLiteral("The desktop shared no screen to record.")},
        {"streams of another type", 0, {{QStringLiteral("streams"), QStringLiteral("43")}},
         QStringLiteral("The desktop shared no screen to record.")},
        {"only bad streams", 0, {{QStringLiteral("streams"), QVariantList{stream(-3, sized), stream(1.5, sized)}}},
         QStringLiteral("The desktop shared no screen to record.")},
        {"nothing chosen", 1, results, QStringLiteral("No screen was chosen to share, so nothing is recorded.")},
        {"failed", 2, results, QStringLiteral("The desktop's portal could not make the screen recording.")},
    };
    for (const auto& c : failures) {
        const PortalAnswers::Started failed = PortalAnswers::started(c.code, c.results);
        EXPECT_EQ(failed.error, c.error) << c.name;
    }
    // A token of another type is no token, and the streams still count.
    QVariantMap badToken = results;
    // Replaces the token in a copy; the streams are the same eight entries as before.
    badToken.insert(QStringLiteral("restore_token"), 12);
    EXPECT_TRUE(PortalAnswers::started(0, badToken).restoreToken.isEmpty());
    EXPECT_EQ(PortalAnswers::started(0, badToken).streams.size(), 4);
}

TEST(PortalAnswers, NestedDBusValuesBecomePlainValues) {
    // What QtDBus hands over inside a variant: paths and signatures as text, variants opened.
    const QVariant nested = QVariantList{QVariant::fromValue(QDBusVariant(QVariantMap{
                                             {QStringLiteral("p"), QVariant::fromValue(QDBusObjectPath("/a/b"))}})),
                                         QVariant::fromValue(QDBusSignature("a{sv}"))};
    // Four layers have to be opened here: a list, a variant in it, a map in that and an object
    // path as the map's value.
    const QVariant got = PortalAnswers::plain(nested);
    ASSERT_EQ(got.typeId(), QMetaType::QVariantList);
    const QVariantList list = got.toList();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].toMap().value(QStringLiteral("p")), QVariant(QStringLiteral("/a/b")));
    // Compared with a QVariant that holds a QString, so a signature left in its D-Bus type would
    // not match.
    EXPECT_EQ(list[1], QVariant(QStringLiteral("a{sv}")));
    // A value nested past any answer's depth is dropped, not followed without end.
    QVariant deep = QStringLiteral("bottom");
    // Wraps the text in a hundred lists of one element.
    for (int i = 0; i < 100; ++i) deep = QVariantList{deep};
    QVariant walked = PortalAnswers::plain(deep);
    int depth = 0;
    // Goes down through the first elements and counts the lists passed, until something that is
    // not a list, or an empty list, is reached.
    while (walked.typeId() == QMetaType::QVariantList && !walked.toList().isEmpty()) {
        walked = walked.toList().front();
        ++depth;
    }
    EXPECT_LT(depth, 100);
    // The cut leaves an invalid value in the innermost list kept. An empty list there would be a
    // valid value and fail this check, as would the text from the bottom.
    EXPECT_FALSE(walked.isValid());
}

}  // namespace
