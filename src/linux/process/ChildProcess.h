#pragma once
// One child process (a local server's watchdog wrapper), started from an argument list, and the few
// facts about processes the local servers need from /proc: a process's argument list and children, and
// whether a process or one of its descendants holds the socket listening on a loopback port.
#include <sys/types.h>

#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>

class ChildProcess {
public:
    // Starts `program` with `arguments` (no shell sees them), standard output on the null device and
    // standard error on `errorLog` (left as it is when that file cannot be opened), and `environment`
    // ("NAME=value" entries) as its whole environment. Standard input is inherited, and so is the working
    // folder unless `workingDir` names one; `passOn`, when set, becomes its descriptor 3. It gets no other
    // descriptor of this program. None with `error` set when it cannot start.
    static std::shared_ptr<ChildProcess> launch(const QString& program, const QStringList& arguments,
                                                const QString& errorLog, QString* error, const QStringList& environment,
                                                const QString& workingDir = QString(), int passOn = -1);
    // What a server child needs of this program's environment and nothing else (no session bus, display
    // or sound server): PATH, HOME and LANG as they are, and `extra` ("NAME=value").
    static QStringList serverEnvironment(const QStringList& extra = {});
    // The physical processor cores this process may run on (logical processors when unknown).
    static int physicalCores();
    // Reaps the process once it has ended (on a thread of its own when it is still running).
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    // True until the process has ended.
    bool running();
    // Sends the terminate signal when it still runs.
    void terminate();
    // Continues and kills it when it still runs.
    void kill();

    // The argument list of process `pid` (its command line), empty when it cannot be read.
    static QStringList commandLine(pid_t pid);
    // True when a live, non-zombie process `pid` exists.
    static bool alive(pid_t pid);
    // The live processes whose parent is `pid`.
    static QList<pid_t> children(pid_t pid);
    // True when a child of `pid` running `program` has ended and waits to be reaped.
    static bool hasEndedChild(pid_t pid, const QString& program);
    // Every live process but this one.
    static QList<pid_t> others();
    // True when the socket listening on 127.0.0.1:`port` is open in process `root` or one of its
    // descendants, so a server answering there is ours and not one that took the port first.
    static bool holdsListener(pid_t root, int port);
    // The accounts (user ids) whose sockets listen on loopback port `port`; empty when none listens.
    static QSet<uid_t> listenerOwners(int port);

private:
    explicit ChildProcess(pid_t pid) : pid_(pid) {}

    const pid_t pid_;
    std::mutex mutex_;
    bool ended_ = false;
};
