#pragma once
// The lock that makes one Parlune per user and data folder: a file in the user's private runtime folder,
// held with flock() for as long as the process lives (the kernel lets go of it however the process
// ends, so a crash leaves no stale lock). Whoever holds it owns the instance socket beside it.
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
    // Why the lock file could not be opened at all (a folder that is not the user's, say).
    const QString& error() const { return error_; }

    // The folder for the lock and the socket: $XDG_RUNTIME_DIR when it is the user's own and no one
    // else's to enter, else a 0700 folder in the user's cache folder. None when neither can be had.
    static std::optional<QString> folder();
    // Whether `path` is a folder of the calling user's that nobody else may enter (no symlink either).
    static bool isPrivateFolder(const QString& path);
    // The names for this data folder: "parlune-<tag>.lock" and the socket "parlune-<tag>" in folder().
    static QString lockPath();
    static QString socketPath();

private:
    int fd_ = -1;
    QString error_;
};
