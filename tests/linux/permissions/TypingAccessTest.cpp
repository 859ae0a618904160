/*
 * Checks that the typing permission follows the accessibility bus's IsEnabled switch and is not
 * asked for again while nothing changes. The calls build on each other: startBus runs a private
 * D-Bus daemon and keeps its address in busAddress, startLauncher passes that address to the
 * launcher's environment, and setEnabled flips the switch over the connection the object under
 * test also uses. One test does without all this and connects to an address where no bus listens.
 */
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QStandardPaths>

#include "ServiceProcess.h"
#include "linux/permissions/AtspiTypingAccess.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"

namespace {

// A private session bus with the accessibility bus launcher on it (the rig's X server gives XTest).
class TypingAccessTest : public HomeTest {
protected:
    // The connection goes first, since Qt keeps it under its name: connectToBus in the next test
    // would otherwise hand back this one, whatever the address. The launcher is a client of the
    // bus, so it stops before the daemon does.
    void TearDown() override {
        QDBusConnection::disconnectFromBus(QStringLiteral("typing-test"));
        launcher.stop();
        bus.stop();
    }

    std::optional<QDBusConnection> startBus() {
        const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
        if (!bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"}, system)) return std::nullopt;
        QString address;
        waitFor([&] {
            // The daemon prints its address to standard output, possibly in pieces, so the text is
            // gathered until the newline shows it is complete. A daemon that has died ends the
            // wait early.
            bus.process()->waitForReadyRead(100);
            address += QString::fromUtf8(bus.process()->readAllStandardOutput());
            return address.contains('\n') || !bus.running();
        });
        address = address.trimmed();
        if (address.isEmpty()) return std::nullopt;
        QDBusConnection connection = QDBusConnection::connectToBus(address, QStringLiteral("typing-test"));
        if (!connection.isConnected()) return std::nullopt;
        busAddress = address;
        return connection;
    }

    bool startLauncher(QDBusConnection& connection) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", busAddress);
        if (!launcher.start("/usr/libexec/at-spi-bus-launcher", {}, env)) return false;
        // The wait ends when the name is registered or the launcher has exited; the check of
        // running() after it tells the two apart.
        return waitFor([&] {
                   return !launcher.running() || connection.interface()->isServiceRegistered("org.a11y.Bus").value();
               }) &&
               launcher.running();
    }

    static bool setEnabled(QDBusConnection& connection, bool on) {
        QDBusMessage set =
            QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set");
        // Properties.Set takes a variant as its third argument, so the bool is wrapped in
        // QDBusVariant; bare, it would go out as a plain boolean and not match the signature.
        set << QString("org.a11y.Status") << QString("IsEnabled") << QVariant::fromValue(QDBusVariant(on));
        return connection.call(set, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
    }

    ServiceProcess bus, launcher;
    QString busAddress;
};

}  // namespace

TEST_F(TypingAccessTest, FollowsTheAccessibilityBusSwitch) {
    if (!QFile::exists("/usr/libexec/at-spi-bus-launcher")) GTEST_SKIP() << "no accessibility bus launcher";
    ASSERT_EQ(AtspiTypingAccess::hasXTest(), true) << "the rig's X server has XTest";
    auto connection = startBus();
    ASSERT_TRUE(connection);
    AtspiTypingAccess typing(*connection);
    EXPECT_FALSE(typing.allowed()) << "nobody answers for the accessibility bus yet";
    ASSERT_TRUE(startLauncher(*connection));

    // The switch is followed through the launcher's reports, which arrive through the event loop.
    ASSERT_TRUE(setEnabled(*connection, false));
    EXPECT_TRUE(waitServing([&] { return !typing.allowed(); }, 10));
    ASSERT_TRUE(setEnabled(*connection, true));
    EXPECT_TRUE(waitServing([&] { return typing.allowed(); }, 10));
    ASSERT_TRUE(setEnabled(*connection, false));
    EXPECT_TRUE(waitServing([&] { return !typing.allowed(); }, 10));
}

TEST_F(TypingAccessTest, AnUnchangedBusIsNotAskedAgain) {
    if (!QFile::exists("/usr/libexec/at-spi-bus-launcher")) GTEST_SKIP() << "no accessibility bus launcher";
    auto connection = startBus();
    ASSERT_TRUE(connection);
    ASSERT_TRUE(startLauncher(*connection));
    ASSERT_TRUE(setEnabled(*connection, true));
    AtspiTypingAccess typing(*connection);
    ASSERT_TRUE(typing.allowed());
    const int first = typing.asked();
    for (int i = 0; i < 5; ++i) {
        // Lets reports that are already waiting reach the object, so that one wrongly taken for a
        // change would show up in the count.
        QCoreApplication::processEvents();
        EXPECT_TRUE(typing.allowed());
    }
    EXPECT_EQ(typing.asked(), first) << "the refresh asked the bus again though nothing changed";

    // A launcher that goes takes its answer with it: the bus is asked again (and starts another launcher
    // for the question), whose switch is then followed.
    launcher.stop();
    EXPECT_TRUE(waitServing(
        [&] {
            // Called only to make the object look again; the answer may be either here, and the
            // count alone ends the wait.
            typing.allowed();
            return typing.asked() > first;
        },
        10));
    ASSERT_TRUE(setEnabled(*connection, false));
    EXPECT_TRUE(waitServing([&] { return !typing.allowed(); }, 10));
}

TEST_F(TypingAccessTest, NoBusMeansNoTyping) {
    AtspiTypingAccess typing(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("typing-test")));
    EXPECT_FALSE(typing.allowed());
}
