#pragma once
// The lock that makes one Parlune per data folder: "instance.lock" in the data folder itself, opened on the
// folder's real path and held with flock() for as long as the process lives (the kernel lets go of it
// however the process ends, so a crash leaves no stale lock). Whatever path or environment a launch
// reaches the folder by (another runtime folder, none, a linked XDG_DATA_HOME), it is the same file. The
// holder listens on the instance socket and writes its path into the lock file, so a later launch finds it
// even when it would have put the socket somewhere else.
#include <QString>
#include <optional>

class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock without waiting; true when this process holds it (also when it held it already).
    bool take();
    bool held() const { return fd_ >= 0; }
    // Why the lock file could not be opened at all (no data folder, a link where the lock goes, say).
    const QString& error() const { return error_; }
    // The holder only: writes the path of the socket it listens on into the lock file.
    bool record(const QString& socket);

    // The data folder's real path, every link resolved; empty when it cannot be had.
    static QString dataFolder();
    // The folder for the socket: $XDG_RUNTIME_DIR when it is the user's own and no one else's to enter,
    // else a 0700 folder in the user's cache folder. None when neither can be had.
    static std::optional<QString> folder();
    // Whether `path` is a folder of the calling user's that nobody else may enter (no symlink either).
    static bool isPrivateFolder(const QString& path);
    // "instance.lock" in dataFolder().
    static QString lockPath();
    // Where this launch would listen: "parlune-<tag>" in folder(), the tag taken from dataFolder(); in the
    // data folder itself when there is no such folder. Empty when no path fits a socket.
    static QString socketPath();
    // Where the running one listens: the path its lock file holds, else socketPath().
    static QString runningSocket();

private:
    int fd_ = -1;
    QString error_;
};
