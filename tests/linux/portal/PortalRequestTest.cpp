#include <gtest/gtest.h>

#include <QDBusObjectPath>
#include <QElapsedTimer>

#include "linux/portal/PortalRequest.h"
#include "support/RigProcess.h"
#include "support/TargetApp.h"
#include "support/WaylandTest.h"

namespace {

const QString remoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");

class PortalRequestTest : public WaylandTest {};

// Portals differ in how they send a session's handle; any other type is no handle.
TEST(PortalSessionHandle, IsReadAsTextOrAsAnObjectPathAndNothingElse) {
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop/session/1_2/parlune_1");
    const struct {
        QVariant value;
        QString handle;
    } cases[] = {
        {QVariant(path), path},
        {QVariant::fromValue(QDBusObjectPath(path)), path},
        {QVariant(7), QString()},
        {QVariant(), QString()},
        {QVariant(QStringList{path}), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.typeName() ? c.value.typeName() : "none");
        QVariantMap results{{QStringLiteral("other"), 1}};
        if (c.value.isValid()) results.insert(QStringLiteral("session_handle"), c.value);
        EXPECT_EQ(Portal::sessionHandle(results), c.handle);
    }
}

TEST_F(PortalRequestTest, TheSessionsPortalsAreThereWithTheirVersions) {
    EXPECT_EQ(Portal::version(rig.bus(), QStringLiteral("org.freedesktop.portal.GlobalShortcuts")), 1u);
    EXPECT_GE(Portal::version(rig.bus(), remoteDesktop), 1u);
    EXPECT_EQ(Portal::version(rig.bus(), QStringLiteral("org.freedesktop.portal.NoSuchPortal")), 0u);
    // A bus without a portal at all answers 0 too, at once.
    EXPECT_EQ(Portal::version(QDBusConnection(QStringLiteral("not connected")), remoteDesktop), 0u);
}

TEST_F(PortalRequestTest, ARequestIsAnsweredOnThePathWorkedOutFromTheUniqueName) {
    const QString token = Portal::token(QStringLiteral("t"));
    const Portal::Response created = Portal::Request::wait(rig.bus(), remoteDesktop, QStringLiteral("CreateSession"),
                                                           {}, {{QStringLiteral("session_handle_token"), token}}, 10000);
    ASSERT_TRUE(created.ok()) << created.error.toStdString();
    EXPECT_EQ(created.results.value(QStringLiteral("session_handle")).toString(),
              Portal::objectPath(rig.bus(), QStringLiteral("session"), token));
}

TEST_F(PortalRequestTest, AFailedCallAndAMissingPortalAnswerWithAReasonNotAHang) {
    QElapsedTimer took;
    took.start();
    // SelectDevices on a session that does not exist: the call itself fails.
    const Portal::Response bad = Portal::Request::wait(
        rig.bus(), remoteDesktop, QStringLiteral("SelectDevices"),
        {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/freedesktop/portal/desktop/session/x/none")))}, {},
        10000);
    EXPECT_EQ(bad.code, 2u);
    EXPECT_FALSE(bad.error.isEmpty());
    const Portal::Response none = Portal::Request::wait(rig.bus(), QStringLiteral("org.freedesktop.portal.NoSuch"),
                                                        QStringLiteral("Call"), {}, {}, 10000);
    EXPECT_EQ(none.code, 2u);
    EXPECT_LT(took.elapsed(), 8000);
}

TEST_F(PortalRequestTest, ARequestWithNoAnswerEndsAtItsDeadline) {
    // A screen cast's start waits for the user's choice in a dialog nobody answers here.
    // Now and then the desktop's backend turns a start down at once instead of showing its chooser; such a
    // refusal is an answer, not the silence this test needs, so the start is asked again in a new session.
    const QString screenCast = QStringLiteral("org.freedesktop.portal.ScreenCast");
    QElapsedTimer took;
    Portal::Response late;
    for (int attempt = 0; attempt < 5; ++attempt) {
        const Portal::Response created = Portal::Request::wait(
            rig.bus(), screenCast, QStringLiteral("CreateSession"), {},
            {{QStringLiteral("session_handle_token"), Portal::token(QStringLiteral("cast"))}}, 10000);
        ASSERT_TRUE(created.ok()) << created.error.toStdString();
        const QVariant session =
            QVariant::fromValue(QDBusObjectPath(created.results.value(QStringLiteral("session_handle")).toString()));
        ASSERT_TRUE(
            Portal::Request::wait(rig.bus(), screenCast, QStringLiteral("SelectSources"), {session}, {}, 10000).ok());
        took.start();
        late = Portal::Request::wait(rig.bus(), screenCast, QStringLiteral("Start"), {session, QString()}, {}, 1500);
        if (took.elapsed() >= 1000) break;
    }
    EXPECT_EQ(late.code, 2u);
    EXPECT_TRUE(late.error.contains(QLatin1String("no answer"))) << late.error.toStdString();
    EXPECT_GE(took.elapsed(), 1400);
}

// The rig itself: keys pressed through the RemoteDesktop portal reach the focused Wayland window of a
// GTK and a Qt program, whose text the accessibility bus reads back.
TEST_F(PortalRequestTest, TheRigsKeysReachAGtkAndAQtWindowAndAreReadBack) {
    const qint64 gtk = rig.gtkEditor();
    ASSERT_NE(gtk, 0) << rig.error().toStdString();
    ASSERT_TRUE(rig.press({30}));  // a
    ASSERT_TRUE(rig.press({42, 48}));  // Shift+B
    EXPECT_TRUE(RigProcess::pumpUntil([&] { return rig.focusedText(gtk) == QStringLiteral("aB"); }, 10000))
        << rig.focusedText(gtk).value_or("<none>").toStdString();

    TargetApp* qt = rig.qtTarget();
    ASSERT_TRUE(qt) << rig.error().toStdString();
    ASSERT_TRUE(rig.press({46}));  // c
    EXPECT_TRUE(qt->waitFor([](const TargetState& s) { return s.box == QStringLiteral("c"); }, 10000))
        << qt->state().box.toStdString();
    EXPECT_TRUE(RigProcess::pumpUntil([&] { return rig.focusedText(qt->pid()) == QStringLiteral("c"); }, 10000));

    // Back to the editor through the compositor, and the clipboard of another program pasted there.
    ASSERT_TRUE(rig.activate(gtk));
    ASSERT_TRUE(rig.setClipboardElsewhere(QStringLiteral("é€").toUtf8()));
    EXPECT_EQ(rig.clipboardText(), QStringLiteral("é€"));
    ASSERT_TRUE(rig.press({29, 47}));  // Ctrl+V
    EXPECT_TRUE(RigProcess::pumpUntil([&] { return rig.focusedText(gtk) == QStringLiteral("aBé€"); }, 10000))
        << rig.focusedText(gtk).value_or("<none>").toStdString();
}

}  // namespace
