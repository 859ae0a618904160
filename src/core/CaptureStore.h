#pragma once
// The archive of everything Parlune finished for the user, newest first, kept in captures.json. Changes
// come from any thread and are applied on the event loop's thread; the whole list is written 0.4 s after
// the last change on a background queue, or at once by flush() at quit. Each new capture is also appended
// to the readable history, which later changes never touch.
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

#include "core/Capture.h"
#include "core/StoreQueue.h"

class CaptureStore : public QObject {
    Q_OBJECT
public:
    // The app's archive under the data folder, created and loaded on first use.
    static CaptureStore& shared();
    // The next shared() loads the archive of the data folder as it is found then; the store before stays
    // alive for whoever holds it (tests give each case a home of their own).
    static void resetForTests();
    // An archive on explicit files (tests, benchmarks). Loads `capturesPath` at once.
    CaptureStore(QString capturesPath, QString historyPath, QString audioFolder, QObject* parent = nullptr);
    ~CaptureStore() override;

    // The list, newest first. Read on the event loop's thread.
    const QList<Capture>& captures() const { return captures_; }

    // Each of these applies at once on the event loop's thread and is queued there, in call order,
    // from any other thread.
    void add(Capture capture);
    // `change` gets the stored capture to modify in place; it is not called for an unknown id.
    void update(const QUuid& id, std::function<void(Capture&)> change);
    // Deletes the capture and its kept recording.
    void remove(const QUuid& id);

    // Applies `change` to every capture whose id is in `ids`, at once; called on the event loop's thread.
    void updateMany(const QSet<QUuid>& ids, const std::function<void(Capture&)>& change);

    // At quit, on the event loop's thread: applies changes other threads queued, then writes the list
    // and returns when it is on disk. Writes nothing when nothing was saved this run.
    void flush();
    // When the process must end with the event loop stuck: from any thread, writes the last change
    // already made (one still waiting out its quiet time) and returns when it is on disk.
    void writePendingNow();

    // Waits until every write handed to the background queue so far has finished (tests, benchmarks).
    static void waitForWrites();

signals:
    // The list changed.
    void changed();

private:
    void scheduleSave();
    // The write of the list as it stands, for the background queue.
    std::function<void()> writeJob() const;
    void appendHistory(const Capture& capture);
    void write(const QList<Capture>& snapshot) const;

    QString capturesPath_;
    QString historyPath_;
    QString audioFolder_;
    QList<Capture> captures_;
    // False when an unreadable captures.json could not be moved aside: it is never written over.
    bool writable_ = true;
    StorePosts posts_{this};
    StoreSaves saves_;
};
