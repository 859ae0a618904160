#pragma once
// Voice shortcuts: a trigger phrase the user says ("my address") and the text it stands for. Kept in
// shortcuts.json in the data folder. Changed on the event loop's thread by the settings page, read by
// the dictation write-up on its worker thread, hence the lock.
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QUuid>
#include <optional>

#include "core/Uuid.h"

struct Snippet {
    QUuid id = Uuid::make();
    QString trigger;  // as the user typed it
    QString text;     // what it stands for; any length, line breaks allowed

    bool operator==(const Snippet&) const = default;
};

namespace SnippetFile {
// A pretty-printed JSON array of {"id", "trigger", "text"} objects.
QByteArray encode(const QList<Snippet>& snippets);
// The whole list, or none when the text is no such array or any record lacks a key or has a bad one.
std::optional<QList<Snippet>> decode(const QByteArray& bytes);
}  // namespace SnippetFile

class SnippetStore : public QObject {
    Q_OBJECT
public:
    // The program's store on shortcuts.json, loaded on first use.
    static SnippetStore& shared();
    // A store on `path`, loaded at once (the shared one, and tests).
    explicit SnippetStore(QString path, QObject* parent = nullptr);

    QList<Snippet> items() const;
    // Replaces the list and saves it (unless `testing`).
    void setItems(const QList<Snippet>& items);
    bool testing() const;
    // When on, changes stay in memory only.
    void setTesting(bool on);
    // Writes the list to the file; a failure is silent (the list in memory keeps the change).
    void save();

    // The shortcut the whole utterance names (optionally after "insert", "paste", "type" or "add").
    std::optional<Snippet> whole(const QString& text) const;
    // `text` with every trigger of two or more words replaced by its snippet's text, longest first.
    QString expand(const QString& text) const;
    // The form an utterance and a trigger are compared in: lower case, letters, digits and single spaces.
    static QString norm(const QString& text);

signals:
    void itemsChanged();

private:
    void load();
    void saveLocked();

    QString path_;
    mutable QMutex mutex_;
    QList<Snippet> items_;
    bool testing_ = false;
    // The file on disk would not read: it is moved aside before the first save, never written over.
    bool damaged_ = false;
};
