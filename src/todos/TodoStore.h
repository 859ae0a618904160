#pragma once
// The to-do list: short to-dos, each filed under one day, kept in todos.json in the data folder. It
// answers what a day's page and the backlog show and applies every change on the event loop's thread.
// A ticked to-do is kept while the day it was ticked lies less than two weeks back; the first change
// after that drops it. Changes are written 0.4 s after the last one on a background queue (typing in a
// row does not rewrite the file per keystroke), and at once by flush() at quit.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

#include "core/StoreQueue.h"

struct Todo {
    QUuid id;
    QString text;
    QString day;  // the day key it is filed under
    bool done = false;
    std::optional<QString> doneDay;  // the day key it was ticked on
    QDateTime created;               // orders the to-dos of a day
    bool operator==(const Todo&) const = default;
};

class TodoStore : public QObject {
    Q_OBJECT
public:
    static constexpr double saveDelay = 0.4;       // seconds of quiet before the list is written
    static constexpr qint64 keepTicked = 1209600;  // seconds a ticked to-do is kept (14 days)

    // The application's list on todos.json, loaded on first use.
    static TodoStore& shared();
    // A demo list: holds `demo`, reads nothing and never writes.
    explicit TodoStore(QList<Todo> demo, QObject* parent = nullptr);
    // A list on an explicit file (tests, benchmarks). Loads it at once.
    explicit TodoStore(const QString& path, QObject* parent = nullptr);
    ~TodoStore() override;

    const QList<Todo>& items() const { return items_; }
    const std::optional<QString>& file() const { return file_; }

    // Adds one to-do per line of `text` to `day` (list marks, a "To do:" heading and one closing full stop
    // dropped); the number added.
    int add(const QString& text, const QString& day);
    // The to-dos of a day's page, in display order: today's page also holds earlier days' to-dos ticked today.
    QList<Todo> page(const QString& day) const;
    // Unticked to-dos of days before today, earliest day first.
    QList<Todo> backlog() const;
    // How many to-dos of a day's page are not ticked.
    int left(const QString& day) const;

    void move(const QUuid& id, const QString& day);
    void moveBacklog(const QString& day);
    void toggle(const QUuid& id);
    // A blank text removes the to-do.
    void edit(const QUuid& id, const QString& text);
    void remove(const QUuid& id);
    void clearTicked(const QString& day);

    // At quit: writes a pending change now and returns when it is on disk.
    void flush();
    // flush() of the application's list, when this run made it.
    static void flushShared();
    // Waits until every write handed to the background queue has finished (tests, benchmarks).
    static void waitForWrites();

    static QByteArray encode(const QList<Todo>& items);
    // None when the bytes are not a JSON array of complete to-dos.
    static std::optional<QList<Todo>> decode(const QByteArray& bytes);

signals:
    // The list changed.
    void changed();

private:
    // The purge of old ticked to-dos, the change signal and the (coalesced) write after every change.
    void save();
    Todo* find(const QUuid& id);
    // The write of the list as it stands, for the background queue.
    std::function<void()> writeJob() const;

    QList<Todo> items_;
    std::optional<QString> file_;
    // False when an unreadable todos.json could not be moved aside: it is never written over.
    bool writable_ = true;
    StoreSaves saves_;
};
