#pragma once
// What the list stores share, as two members a store keeps: StorePosts queues a change asked for on
// another thread to the store's own thread (the event loop's), where it is applied in call order;
// StoreSaves writes the whole list on a background queue in change order, at once or after some quiet,
// and once more at quit by flush().
#include <QMutex>
#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "core/Clock.h"

class SerialQueue;

class StorePosts {
public:
    explicit StorePosts(QObject* owner) : owner_(owner) {}
    StorePosts(const StorePosts&) = delete;
    StorePosts& operator=(const StorePosts&) = delete;

    // Whether the caller runs on the thread the store lives on.
    bool onOwnThread() const;
    // Queues `work` to the store's thread, after everything posted before it; dropped with the store.
    void post(std::function<void()> work);
    // Runs what other threads posted so far, now (at quit the event loop never gets to it).
    void runPosted();

private:
    QObject* owner_;
    QMutex mutex_;
    std::deque<std::function<void()>> posted_;  // oldest first
};

class StoreSaves {
public:
    // `io` is the background queue the writes run on, which outlives every store of the kind; a write
    // waits until `delay` seconds passed without another save (0: queued at once).
    explicit StoreSaves(SerialQueue& io, double delay = 0) : io_(io), delay_(delay) {}
    ~StoreSaves();  // a save still waiting out its delay is dropped: flush() first to keep it
    StoreSaves(const StoreSaves&) = delete;
    StoreSaves& operator=(const StoreSaves&) = delete;

    // Hands the write of the list as it stands to the background queue; `write` holds its own copy of
    // the list. When saves come faster than writes, only the newest is written.
    void save(std::function<void()> write);
    // At quit: when anything was saved since the last flush, drops a save still waiting, runs `write`
    // (the list as it stands) and returns when it is on disk. Otherwise writes nothing.
    void flush(const std::function<void()>& write);
    // From any thread, when the process must end without its event loop: writes the newest save not
    // written yet (in order with the queue's writes) and returns when it is on disk.
    void writePendingNow();

    // After a store's file did not load (it did not decode, or could not be opened): whether the store
    // may save over `path`. A missing file is a first run; one that is there but did not read is set
    // aside first, and when that fails, or a folder stands there, it must never be written over (one
    // log line, ending in `refusal`). The store then keeps its data in memory for the run.
    // What is done with a folder standing where the file goes: moved aside like a damaged file, or
    // left alone (nothing is then written there).
    enum class Folder { setAside, leave };
    static bool mayWriteOver(const QString& path, const QString& refusal, Folder folder = Folder::setAside);
    // Moves an unreadable store file aside as <name>.unreadable-<yyyy-MM-dd-HHmmss>.json in its folder
    // (Paths::setAside without `refusal`), with one log line; nothing to do when no file is there. True
    // when nothing is at `path` any more; false when the file could not be moved, or is a folder to
    // leave. `refusal`, what the caller will not do then, ends the line logged in that case.
    static bool setAside(const QString& path, const QString& refusal, Folder folder = Folder::setAside);

private:
    struct Pending {
        QMutex mutex;
        std::function<void()> write;  // the newest save not written yet
    };
    static void writePending(Pending& pending);

    SerialQueue& io_;
    double delay_;
    std::optional<Timer> timer_;
    bool saved_ = false;                                              // since the last flush
    std::shared_ptr<Pending> pending_ = std::make_shared<Pending>();  // shared with writes still queued
};
