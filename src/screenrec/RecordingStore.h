#pragma once
// Every screen recording, newest first, kept in recordings.json in the recordings folder; each
// recording's movie, narration and step pictures lie in a folder of its own beside the index. The list
// changes on the event loop's thread only; a change asked for on another thread is queued there, in call
// order. Every change is written at once, whole and atomically.
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

#include "core/StoreQueue.h"
#include "screenrec/ScreenRecording.h"

class RecordingStore : public QObject {
    Q_OBJECT
public:
    static RecordingStore& shared();
    // A store on an explicit folder (tests). Loads its index at once.
    explicit RecordingStore(QString folder, QObject* parent = nullptr);

    // "Recordings" in the data folder, made with its parents on first use.
    static QString dir();
    // The folder of a recording, or none (with a log line) when its `folder` is not one plain name.
    static std::optional<QString> folderOf(const ScreenRecording& recording);
    // A file of a recording (its movie, narration or a picture), or none when either name is not plain.
    static std::optional<QString> fileOf(const ScreenRecording& recording, const QString& name);

    const QList<ScreenRecording>& items() const { return items_; }
    std::optional<ScreenRecording> get(const QUuid& id) const;

    void add(ScreenRecording recording);
    // `change` gets the first record with this id to alter in place; nothing happens for an unknown id.
    void update(const QUuid& id, std::function<void(ScreenRecording&)> change);
    // Moves the recording's folder to the trash and drops the record.
    void remove(const QUuid& id);

    QString folder() const { return folder_; }

    // Back to a store that loads afresh on next use (tests).
    static void resetForTests();

signals:
    void changed();

private:
    void save();

    QString folder_;
    QString file_;
    QList<ScreenRecording> items_;
    // False when an unreadable index could not be moved aside: it is never written over.
    bool writable_ = true;
    StorePosts posts_{this};
};
