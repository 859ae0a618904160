#include "linux/process/ChildProcess.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sched.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "core/Files.h"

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

// Inodes of the TCP sockets listening on `port`, asked of the kernel's socket diagnostics for listening
// sockets only (reading the whole /proc/net/tcp takes tens of milliseconds on a busy machine); none
// when that interface cannot be used.
std::optional<QHash<QByteArray, uid_t>> listenersByNetlink(int port) {
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0) return std::nullopt;
    QHash<QByteArray, uid_t> inodes;  // each socket's owner
    bool ok = true;
    for (const int family : {AF_INET, AF_INET6}) {
        struct {
            nlmsghdr header;
            inet_diag_req_v2 request;
        } message{};
        message.header.nlmsg_len = sizeof message;
        message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
        message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
        message.request.sdiag_family = quint8(family);
        message.request.sdiag_protocol = IPPROTO_TCP;
        message.request.idiag_states = 1u << 10;  // TCP_LISTEN
        sockaddr_nl kernel{};
        kernel.nl_family = AF_NETLINK;
        if (::sendto(fd, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0) {
            ok = false;
            break;
        }
        bool done = false;
        alignas(nlmsghdr) char buffer[16384];
        while (!done) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                ok = false;
                break;
            }
            int left = int(n);
            for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, left);
                 header = NLMSG_NEXT(header, left)) {
                if (header->nlmsg_type == NLMSG_DONE) {
                    done = true;
                    break;
                }
                if (header->nlmsg_type == NLMSG_ERROR) {
                    ok = done = false;
                    break;
                }
                const auto* socket = reinterpret_cast<const inet_diag_msg*>(NLMSG_DATA(header));
                if (ntohs(socket->id.idiag_sport) == port)
                    inodes.insert(QByteArray::number(socket->idiag_inode), uid_t(socket->idiag_uid));
            }
            if (!ok) break;
        }
        if (!ok) break;
    }
    ::close(fd);
    if (!ok) return std::nullopt;
    return inodes;
}

// Inodes of the sockets listening on `port` (IPv4 and IPv6).
QHash<QByteArray, uid_t> listeningInodes(int port) {
    if (std::optional<QHash<QByteArray, uid_t>> found = listenersByNetlink(port)) return *found;
    QHash<QByteArray, uid_t> inodes;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        const QList<QByteArray> lines = readProcFile(QString::fromLatin1(table)).split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> fields = lines[i].simplified().split(' ');
            if (fields.size() < 10 || fields[3] != "0A") continue;  // 0A: listening
            const qsizetype colon = fields[1].lastIndexOf(':');
            bool ok = false;
            if (colon < 0 || fields[1].mid(colon + 1).toInt(&ok, 16) != port || !ok) continue;
            inodes.insert(fields[9], uid_t(fields[7].toUInt()));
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

// The children of `pid` from the kernel's list of each of its threads' children; none when the kernel
// keeps no such list.
std::optional<QList<pid_t>> childrenByTasks(pid_t pid) {
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    if (!QFileInfo::exists(QStringLiteral("%1/%2/children").arg(tasks).arg(pid))) return std::nullopt;
    QList<pid_t> out;
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        for (const QByteArray& number :
             readProcFile(tasks + QLatin1Char('/') + task + QStringLiteral("/children")).split(' ')) {
            bool ok = false;
            const pid_t child = pid_t(number.trimmed().toInt(&ok));
            if (ok && !out.contains(child)) out.append(child);
        }
    return out;
}

// `root` and every process descended from it.
QList<pid_t> familyOf(pid_t root) {
    QList<pid_t> family{root};
    // Following the children lists reads a few files; the whole process table is read only without them.
    for (qsizetype i = 0; i < family.size(); ++i) {
        const std::optional<QList<pid_t>> children = childrenByTasks(family[i]);
        if (!children) {
            const QMultiMap<pid_t, pid_t> all = processesByParent();
            family = {root};
            for (qsizetype j = 0; j < family.size(); ++j) family.append(all.values(family[j]));
            return family;
        }
        family.append(*children);
    }
    return family;
}

}  // namespace

std::shared_ptr<ChildProcess> ChildProcess::launch(const QString& program, const QStringList& arguments,
                                                   const QString& errorLog, QString* error,
                                                   const QStringList& environment, const QString& workingDir,
                                                   int passOn) {
    const int log = Files::openOwn(errorLog, O_TRUNC);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (log >= 0) posix_spawn_file_actions_adddup2(&files, log, STDERR_FILENO);
    if (passOn >= 0) posix_spawn_file_actions_adddup2(&files, passOn, 3);
    // Whatever else this program holds open without close-on-exec (descriptors inherited from whoever
    // started it, or opened by a library) stays behind.
    posix_spawn_file_actions_addclosefrom_np(&files, passOn >= 0 ? 4 : 3);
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

    std::vector<QByteArray> variables;
    for (const QString& variable : environment) variables.push_back(QFile::encodeName(variable));
    std::vector<char*> envp;
    for (QByteArray& item : variables) envp.push_back(item.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    const int failed = posix_spawn(&pid, path.constData(), &files, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    if (log >= 0) ::close(log);
    if (failed != 0) {
        if (error) *error = QString::fromLocal8Bit(std::strerror(failed));
        return nullptr;
    }
    return std::shared_ptr<ChildProcess>(new ChildProcess(pid));
}

QStringList ChildProcess::serverEnvironment(const QStringList& extra) {
    QStringList out;
    for (const char* name : {"PATH", "HOME", "LANG"})
        if (qEnvironmentVariableIsSet(name))
            out.append(QString::fromLatin1(name) + QLatin1Char('=') + qEnvironmentVariable(name));
    return out + extra;
}

int ChildProcess::physicalCores() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const bool affinity = ::sched_getaffinity(0, sizeof allowed, &allowed) == 0;
    QSet<QString> cores;
    int logical = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (affinity && !CPU_ISSET(cpu, &allowed)) continue;
        const QString topology = QStringLiteral("/sys/devices/system/cpu/cpu%1/topology/").arg(cpu);
        const QByteArray core = readProcFile(topology + QStringLiteral("core_id")).trimmed();
        if (core.isEmpty()) {
            if (affinity) ++logical;
            continue;
        }
        ++logical;
        // Siblings of one core share its package and core number.
        cores.insert(
            QString::fromLatin1(readProcFile(topology + QStringLiteral("physical_package_id")).trimmed() + '/' + core));
    }
    if (!cores.isEmpty()) return int(cores.size());
    return std::max(1, logical > 0 ? logical : int(std::thread::hardware_concurrency()));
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

void ChildProcess::kill() {
    std::lock_guard guard(mutex_);
    if (ended_) return;
    ::kill(pid_, SIGCONT);
    ::kill(pid_, SIGKILL);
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

QList<pid_t> ChildProcess::children(pid_t pid) {
    const std::optional<QList<pid_t>> listed = childrenByTasks(pid);
    QList<pid_t> out;
    for (const pid_t child : listed ? *listed : processesByParent().values(pid))
        if (alive(child)) out.append(child);
    return out;
}

bool ChildProcess::hasEndedChild(pid_t pid, const QString& program) {
    // The kernel keeps the first 15 bytes of the program's file name as the command name.
    const QByteArray name = QFile::encodeName(QFileInfo(program).fileName()).left(15);
    const std::optional<QList<pid_t>> listed = childrenByTasks(pid);
    for (const pid_t child : listed ? *listed : processesByParent().values(pid)) {
        const QByteArray stat = readProcFile(QStringLiteral("/proc/%1/stat").arg(child));
        const qsizetype open = stat.indexOf('('), close = stat.lastIndexOf(')');
        if (open < 0 || close < open || close + 2 >= stat.size()) continue;
        if (stat[close + 2] == 'Z' && stat.mid(open + 1, close - open - 1) == name) return true;
    }
    return false;
}

QList<pid_t> ChildProcess::others() {
    QList<pid_t> out;
    const QMultiMap<pid_t, pid_t> all = processesByParent();
    for (auto it = all.begin(); it != all.end(); ++it)
        if (it.value() != ::getpid()) out.append(it.value());
    return out;
}

QSet<uid_t> ChildProcess::listenerOwners(int port) {
    const QHash<QByteArray, uid_t> owners = listeningInodes(port);
    return QSet<uid_t>(owners.begin(), owners.end());
}

bool ChildProcess::holdsListener(pid_t root, int port) {
    const QHash<QByteArray, uid_t> owners = listeningInodes(port);
    const QSet<QByteArray> inodes(owners.keyBegin(), owners.keyEnd());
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
