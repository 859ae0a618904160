#include "platform/process/ChildProcess.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

namespace {

QByteArray readProcFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();  // /proc files report no size, so read to the end
}

// The state letter and the parent of process `pid` from its stat line; false when it cannot be read.
bool statOf(pid_t pid, char* state, pid_t* parent) {
    const QByteArray stat = readProcFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');  // the command name may itself hold brackets and blanks
    if (close < 0) return false;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() < 2 || fields[0].isEmpty()) return false;
    *state = fields[0][0];
    bool ok = false;
    *parent = pid_t(fields[1].toInt(&ok));
    return ok;
}

// Inodes of the sockets listening on `port` (IPv4 and IPv6).
QSet<QByteArray> listeningInodes(int port) {
    QSet<QByteArray> inodes;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        const QList<QByteArray> lines = readProcFile(QString::fromLatin1(table)).split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> fields = lines[i].simplified().split(' ');
            if (fields.size() < 10 || fields[3] != "0A") continue;  // 0A: listening
            const qsizetype colon = fields[1].lastIndexOf(':');
            bool ok = false;
            if (colon < 0 || fields[1].mid(colon + 1).toInt(&ok, 16) != port || !ok) continue;
            inodes.insert(fields[9]);
        }
    }
    return inodes;
}

// Every process by its parent; zombies are left out.
QMultiMap<pid_t, pid_t> processesByParent() {
    QMultiMap<pid_t, pid_t> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool ok = false;
        const pid_t pid = pid_t(entry.toInt(&ok));
        char state = 0;
        pid_t parent = 0;
        if (ok && statOf(pid, &state, &parent) && state != 'Z' && state != 'X') children.insert(parent, pid);
    }
    return children;
}

// `root` and every process descended from it.
QList<pid_t> familyOf(pid_t root) {
    const QMultiMap<pid_t, pid_t> children = processesByParent();
    QList<pid_t> family{root};
    for (qsizetype i = 0; i < family.size(); ++i) family.append(children.values(family[i]));
    return family;
}

}  // namespace

std::shared_ptr<ChildProcess> ChildProcess::launch(const QString& program, const QStringList& arguments,
                                                   const QString& errorLog, QString* error, const QString& workingDir) {
    const QByteArray logPath = QFile::encodeName(errorLog);
    const int log = ::open(logPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (log >= 0) posix_spawn_file_actions_adddup2(&files, log, STDERR_FILENO);
    const QByteArray folder = QFile::encodeName(workingDir);
    if (!folder.isEmpty()) posix_spawn_file_actions_addchdir_np(&files, folder.constData());

    // The wrapper must be able to trap the signals it is stopped with, so none of them may arrive
    // blocked or ignored from whichever thread starts it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGCHLD, SIGQUIT}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const QByteArray path = QFile::encodeName(program);
    std::vector<QByteArray> storage{path};
    for (const QString& argument : arguments) storage.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& item : storage) argv.push_back(item.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int failed = posix_spawn(&pid, path.constData(), &files, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    if (log >= 0) ::close(log);
    if (failed != 0) {
        if (error) *error = QString::fromLocal8Bit(std::strerror(failed));
        return nullptr;
    }
    return std::shared_ptr<ChildProcess>(new ChildProcess(pid));
}

ChildProcess::~ChildProcess() {
    if (!running()) return;
    // Still going (it was told to end, or the program is quitting): reap it whenever it ends.
    const pid_t pid = pid_;
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
}

bool ChildProcess::running() {
    std::lock_guard guard(mutex_);
    if (ended_) return false;
    int status = 0;
    const pid_t result = ::waitpid(pid_, &status, WNOHANG);
    if (result == pid_ || (result < 0 && errno == ECHILD)) ended_ = true;
    return !ended_;
}

void ChildProcess::terminate() {
    std::lock_guard guard(mutex_);
    if (!ended_) ::kill(pid_, SIGTERM);  // not reaped yet, so the number cannot belong to another process
}

QStringList ChildProcess::commandLine(pid_t pid) {
    QByteArray bytes = readProcFile(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (bytes.endsWith('\0')) bytes.chop(1);
    if (bytes.isEmpty()) return {};
    QStringList out;
    for (const QByteArray& part : bytes.split('\0')) out.append(QFile::decodeName(part));
    return out;
}

bool ChildProcess::alive(pid_t pid) {
    char state = 0;
    pid_t parent = 0;
    return pid > 0 && statOf(pid, &state, &parent) && state != 'Z' && state != 'X';
}

QList<pid_t> ChildProcess::children(pid_t pid) { return processesByParent().values(pid); }

QList<pid_t> ChildProcess::others() {
    QList<pid_t> out;
    const QMultiMap<pid_t, pid_t> all = processesByParent();
    for (auto it = all.begin(); it != all.end(); ++it)
        if (it.value() != ::getpid()) out.append(it.value());
    return out;
}

bool ChildProcess::holdsListener(pid_t root, int port) {
    const QSet<QByteArray> inodes = listeningInodes(port);
    if (inodes.isEmpty()) return false;
    QSet<QByteArray> held;
    for (pid_t pid : familyOf(root)) {
        const QByteArray folder = "/proc/" + QByteArray::number(pid) + "/fd";
        DIR* dir = ::opendir(folder.constData());
        if (!dir) continue;
        while (const dirent* entry = ::readdir(dir)) {
            char target[64];
            const QByteArray link = folder + '/' + entry->d_name;
            const ssize_t n = ::readlink(link.constData(), target, sizeof target);
            if (n <= 0 || n >= ssize_t(sizeof target)) continue;
            const QByteArray text(target, n);  // "socket:[12345]"
            if (text.startsWith("socket:[") && text.endsWith(']')) {
                const QByteArray inode = text.mid(8, text.size() - 9);
                if (inodes.contains(inode)) held.insert(inode);
            }
        }
        ::closedir(dir);
    }
    // Every listener on the port is ours: none of another program hides behind it.
    return held == inodes;
}
