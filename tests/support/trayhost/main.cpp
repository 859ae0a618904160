// The desktop rig's tray host, as a panel is one: it owns org.kde.StatusNotifierWatcher on the session
// bus, says that a host shows the items, and keeps the list of items programs register, each dropped
// when its program leaves the bus. It prints "ready" once it owns the name and runs until it is ended
// or its standard input closes. Reading an item's menu and clicking it is the rig's (TrayHost).
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QSocketNotifier>
#include <QStringList>
#include <cstdio>

namespace {
const QString watcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString itemPath = QStringLiteral("/StatusNotifierItem");  // where an item named by its service lives
}  // namespace

class Watcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    explicit Watcher(const QDBusConnection& bus) : bus_(bus) {
        gone_.setConnection(bus_);
        gone_.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
        connect(&gone_, &QDBusServiceWatcher::serviceUnregistered, this, &Watcher::left);
    }

    QStringList items() const { return items_; }
    bool hostRegistered() const { return true; }  // this program is the host
    int protocolVersion() const { return 0; }

public slots:
    // An item is named by its service (its object then at /StatusNotifierItem) or by its object's path
    // on the caller's connection; it is kept as "service/path".
    void RegisterStatusNotifierItem(const QString& serviceOrPath) {
        QString service = serviceOrPath;
        QString path = itemPath;
        if (serviceOrPath.startsWith(QLatin1Char('/'))) {
            service = message().service();
            path = serviceOrPath;
        }
        const QString item = service + path;
        if (items_.contains(item)) return;
        gone_.addWatchedService(service);
        // Gone between its call and now: the watch above would never hear of it.
        if (!bus_.interface()->isServiceRegistered(service)) return;
        items_ << item;
        emit StatusNotifierItemRegistered(item);
    }
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierItemRegistered(const QString& item);
    void StatusNotifierItemUnregistered(const QString& item);
    void StatusNotifierHostRegistered();
    void StatusNotifierHostUnregistered();

private:
    void left(const QString& service) {
        gone_.removeWatchedService(service);
        const QString prefix = service + QLatin1Char('/');
        for (qsizetype i = items_.size() - 1; i >= 0; --i) {
            if (!items_[i].startsWith(prefix)) continue;
            const QString item = items_.takeAt(i);
            emit StatusNotifierItemUnregistered(item);
        }
    }

    QDBusConnection bus_;
    QDBusServiceWatcher gone_;
    QStringList items_;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "trayhost: no session bus\n");
        return 1;
    }
    Watcher watcher(bus);
    if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                QDBusConnection::ExportAllProperties) ||
        !bus.registerService(watcherName)) {
        std::fprintf(stderr, "trayhost: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    // The rig ends it, or goes away.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&input] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    return app.exec();
}

#include "main.moc"
