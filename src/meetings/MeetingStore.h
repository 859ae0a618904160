#pragma once
// Every meeting recorded or imported, newest first, kept whole in meetings.json in the data folder, with
// the audio tracks in the "meetings" folder beside it. Changes come from any thread and are applied, in
// call order, on the thread the store lives on (the event loop's), each followed by a save of the whole
// file on a background queue. Reads are safe from any thread: they copy the list under the lock that
// every change holds.
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <functional>
#include <mutex>
#include <optional>

#include "core/StoreQueue.h"
#include "meetings/Meeting.h"

class MeetingStore : public QObject {
    Q_OBJECT
public:
    static MeetingStore& shared();
    // The next shared() loads the data folder as it is found then; the store before stays alive for whoever
    // holds it (tests give each case a home of their own).
    static void resetForTests();
    // A store on `path`, loaded at once, whose tracks live in `folder`.
    MeetingStore(QString path, QString folder, QObject* parent = nullptr);
    // A store holding `meetings` that is saved nowhere (tests of its readers).
    explicit MeetingStore(QList<Meeting> meetings = {}, QObject* parent = nullptr);

    // The "meetings" folder in the data folder, where the audio tracks live; made on first use (0700).
    static QString dir();
    // meetings.json in the data folder.
    static QString file();

    // A copy of the list, newest first.
    QList<Meeting> meetings() const;
    // The first meeting with this id.
    std::optional<Meeting> get(const QUuid& id) const;

    // Puts `meeting` first.
    void add(Meeting meeting);
    // Applies `change` to the first meeting with this id in place; an unknown id changes and saves nothing.
    void update(const QUuid& id, std::function<void(Meeting&)> change);
    // Removes every meeting with this id and the tracks of each; saves even when none had it.
    void remove(const QUuid& id);

    // The folder this store's tracks live in.
    QString folder() const { return folder_.isEmpty() ? dir() : folder_; }
    // The path of a track of `meeting`, only when `name` is one of the names the program gives its
    // tracks ("<ID>-you.m4a", "<ID>-them.m4a", "<ID>-import.<ext>", ID being the meeting's own); any
    // other stored name is refused with a log line, so a hostile meetings.json opens and deletes nothing.
    std::optional<QString> trackPath(const Meeting& meeting, const QString& name) const;
    static bool isTrackName(const Meeting& meeting, const QString& name);

    // Waits until every save handed to the background queue so far is on disk (quit, tests).
    static void waitForWrites();

signals:
    void changed();

private:
    void save();

    QString path_;    // empty: saved nowhere
    QString folder_;  // empty: dir()
    // False when an unreadable meetings.json could not be moved aside: it is never written over.
    bool writable_ = true;
    mutable std::mutex mutex_;  // guards meetings_; changed only on the store's thread
    QList<Meeting> meetings_;
    StorePosts posts_{this};
    StoreSaves saves_;
};
