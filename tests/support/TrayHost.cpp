#include "support/TrayHost.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusReply>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDateTime>

#include "support/RigProcess.h"

namespace {
const QString watcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");
constexpr int callLimitMs = 10000;  // a program pinned to few CPUs under load may answer slowly

// An entry of a dbusmenu layout, (ia{sv}av), and the entries below it, depth first.
template <typename Entry>
void readLayout(const QDBusArgument& argument, std::vector<Entry>* entries) {
    int id = 0;
    QVariantMap properties;
    argument.beginStructure();
    argument >> id >> properties;
    Entry entry;
    entry.id = id;
    entry.label = properties.value(QStringLiteral("label")).toString();
    // Absent means yes in the protocol.
    entry.enabled = properties.value(QStringLiteral("enabled"), true).toBool() &&
                    properties.value(QStringLiteral("visible"), true).toBool();
    if (id != 0) entries->push_back(entry);
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        const QVariant value = child.variant();
        if (value.canConvert<QDBusArgument>()) readLayout(value.value<QDBusArgument>(), entries);
    }
    argument.endArray();
    argument.endStructure();
}
}  // namespace

TrayHost::TrayHost() = default;

TrayHost::~TrayHost() { stop(); }

bool TrayHost::start() {
    stop();
    static int made = 0;
    connection_ = QStringLiteral("parlune-rig-tray-%1").arg(++made);
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connection_);
    if (!bus.isConnected()) {
        error_ = QStringLiteral("no session bus for the tray");
        return false;
    }
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcess* host = RigProcess::startKept(processes_, std::move(process), QStringLiteral(PARLUNE_TEST_TRAYHOST), {},
                                           &error_);
    if (!host) return false;
    QByteArray said;
    const bool ready = RigProcess::pumpUntil(
        [&] {
            said += host->readAllStandardOutput();
            return said.contains("ready\n") || host->state() == QProcess::NotRunning;
        },
        15000);
    if (!ready || !said.contains("ready\n")) {
        error_ = QStringLiteral("the tray host did not come up");
        return false;
    }
    return true;
}

void TrayHost::stop() {
    for (auto& process : processes_) RigProcess::end(*process);
    processes_.clear();
    if (!connection_.isEmpty()) QDBusConnection::disconnectFromBus(connection_);
    connection_.clear();
}

QStringList TrayHost::items() {
    QDBusMessage get = QDBusMessage::createMethodCall(watcherName, QStringLiteral("/StatusNotifierWatcher"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << watcherName << QStringLiteral("RegisteredStatusNotifierItems");
    const QDBusMessage reply = QDBusConnection(connection_).call(get, QDBus::Block, callLimitMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        error_ = QStringLiteral("the tray host did not list its items: ") + reply.errorMessage();
        return {};
    }
    return reply.arguments().first().value<QDBusVariant>().variant().toStringList();
}

QString TrayHost::itemOf(qint64 pid, int timeoutMs) {
    QString found;
    RigProcess::pumpUntil(
        [&] {
            QDBusConnectionInterface* bus = QDBusConnection(connection_).interface();
            for (const QString& item : items()) {
                const QString service = item.section(QLatin1Char('/'), 0, 0);
                const QDBusReply<uint> owner = bus->servicePid(service);
                if (owner.isValid() && qint64(owner.value()) == pid) {
                    found = item;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    if (found.isEmpty()) error_ = QStringLiteral("no tray item of process %1").arg(pid);
    return found;
}

bool TrayHost::open(const QString& item, QString* service, QString* path, std::vector<Entry>* entries) {
    QDBusConnection bus(connection_);
    *service = item.section(QLatin1Char('/'), 0, 0);
    const QString itemObject = QLatin1Char('/') + item.section(QLatin1Char('/'), 1);
    QDBusMessage get = QDBusMessage::createMethodCall(*service, itemObject,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Menu");
    const QDBusMessage menu = bus.call(get, QDBus::Block, callLimitMs);
    if (menu.type() != QDBusMessage::ReplyMessage || menu.arguments().isEmpty()) {
        error_ = QStringLiteral("the item has no menu: ") + menu.errorMessage();
        return false;
    }
    const QVariant where = menu.arguments().first().value<QDBusVariant>().variant();
    *path = where.canConvert<QDBusObjectPath>() ? where.value<QDBusObjectPath>().path()
                                                 : qdbus_cast<QDBusObjectPath>(where).path();
    if (path->isEmpty()) {
        error_ = QStringLiteral("the item's menu has no path");
        return false;
    }
    // A panel tells the menu it is about to show (the program may fill it then), and reads it after.
    QDBusMessage aboutToShow = QDBusMessage::createMethodCall(*service, *path, menuInterface,
                                                              QStringLiteral("AboutToShow"));
    aboutToShow << 0;
    const QDBusMessage shown = bus.call(aboutToShow, QDBus::Block, callLimitMs);
    if (shown.type() != QDBusMessage::ReplyMessage) {
        error_ = QStringLiteral("the menu did not open: ") + shown.errorMessage();
        return false;
    }
    QDBusMessage layout = QDBusMessage::createMethodCall(*service, *path, menuInterface, QStringLiteral("GetLayout"));
    layout << 0 << -1 << QStringList();
    const QDBusMessage read = bus.call(layout, QDBus::Block, callLimitMs);
    if (read.type() != QDBusMessage::ReplyMessage || read.arguments().size() < 2 ||
        !read.arguments().at(1).canConvert<QDBusArgument>()) {
        error_ = QStringLiteral("the menu's layout was not read: ") + read.errorMessage();
        return false;
    }
    entries->clear();
    readLayout(read.arguments().at(1).value<QDBusArgument>(), entries);
    return true;
}

bool TrayHost::click(const QString& item, const QString& label) {
    QString service, path;
    std::vector<Entry> entries;
    if (!open(item, &service, &path, &entries)) return false;
    for (const Entry& entry : entries) {
        if (entry.label != label) continue;
        if (!entry.enabled) {
            error_ = QStringLiteral("the menu's entry is off: ") + label;
            return false;
        }
        QDBusMessage clicked = QDBusMessage::createMethodCall(service, path, menuInterface, QStringLiteral("Event"));
        clicked << entry.id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0))
                << uint(QDateTime::currentSecsSinceEpoch());
        // As a panel does: the click is sent, what it does is the program's.
        clicked.setAutoStartService(false);
        if (!QDBusConnection(connection_).send(clicked)) {
            error_ = QStringLiteral("the click was not sent");
            return false;
        }
        return true;
    }
    QStringList labels;
    for (const Entry& entry : entries) labels << entry.label;
    error_ = QStringLiteral("the menu has no entry ") + label + QStringLiteral(", only: ") +
             labels.join(QStringLiteral(" | "));
    return false;
}
