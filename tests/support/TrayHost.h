#pragma once
// The desktop rig's tray, as a panel gives one: a host of our own (trayhost/) owns the session bus's
// status notifier watcher, so that the programs started after it show their tray icon there (a Qt
// program looks for a tray once, as it starts), and this side opens an item's menu through dbusmenu
// and clicks its entries as the panel would on a user's click. Started on demand by a test and ended
// with it; the rig without it has no tray, as Xvfb alone has none.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TrayHost {
public:
    TrayHost();
    ~TrayHost();
    TrayHost(const TrayHost&) = delete;
    TrayHost& operator=(const TrayHost&) = delete;

    // Starts the host on the rig's session bus; false, with error(), when it did not come up.
    bool start();
    void stop();
    QString error() const { return error_; }

    // The items shown now, each as "service/path".
    QStringList items();
    // The item of the program with process `pid`, waited for up to `timeoutMs`; empty when none came.
    QString itemOf(qint64 pid, int timeoutMs = 15000);
    // Opens the item's menu as a panel does and clicks its entry labelled `label`, without waiting for
    // what the click does; false, with error(), when the menu cannot be read or has no such entry.
    bool click(const QString& item, const QString& label);

private:
    struct Entry {
        int id = 0;
        QString label;
        bool enabled = true;
    };
    // The item's menu opened and read: its object path on the item's service, and its entries, a
    // submenu's after its own.
    bool open(const QString& item, QString* service, QString* path, std::vector<Entry>* entries);

    QString connection_;  // our own connection's name on the rig's bus
    QString error_;
    std::vector<std::unique_ptr<QProcess>> processes_;
};
