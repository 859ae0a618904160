#include "screenrec/RecordingStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/Files.h"
#include "core/Log.h"
#include "core/Paths.h"

namespace {
RecordingStore* sharedStore = nullptr;
const QString area = QStringLiteral("recordings");
}  // namespace

RecordingStore& RecordingStore::shared() {
    if (!sharedStore) {
        sharedStore = new RecordingStore(dir());
        if (QCoreApplication* app = QCoreApplication::instance()) sharedStore->moveToThread(app->thread());
    }
    return *sharedStore;
}

void RecordingStore::resetForTests() {
    delete sharedStore;
    sharedStore = nullptr;
}

QString RecordingStore::dir() {
    const QString path = Paths::file(QStringLiteral("Recordings"));
    QDir().mkpath(path);
    return path;
}

std::optional<QString> RecordingStore::folderOf(const ScreenRecording& recording) {
    return Files::inside(dir(), recording.folder, area);
}

std::optional<QString> RecordingStore::fileOf(const ScreenRecording& recording, const QString& name) {
    const auto folder = folderOf(recording);
    if (!folder) return std::nullopt;
    return Files::inside(*folder, name, area);
}

RecordingStore::RecordingStore(QString folder, QObject* parent)
    : QObject(parent), folder_(std::move(folder)), file_(QDir(folder_).filePath(QStringLiteral("recordings.json"))) {
    const auto bytes = Files::read(file_);
    const QString refusal = QStringLiteral("recordings: the index will not be saved this run");
    if (!bytes) {
        writable_ = StoreSaves::mayWriteOver(file_, refusal);
        return;
    }
    auto decoded = RecordingFile::decode(*bytes);
    if (decoded) {
        items_ = std::move(decoded->items);
        // Work cut short by a quit cannot be finished now; the records say so (written with the next save).
        for (ScreenRecording& r : items_)
            if (r.status == RecordingStatus::recording || r.status == RecordingStatus::making)
                r.status = RecordingStatus::interrupted;
    }
    if (decoded && decoded->refused == 0) return;
    // Whatever did not read is kept aside whole before the next save writes only what did.
    if (decoded) slog(QStringLiteral("recordings: %1 records wouldn't read").arg(decoded->refused));
    writable_ = StoreSaves::mayWriteOver(file_, refusal);
}

std::optional<ScreenRecording> RecordingStore::get(const QUuid& id) const {
    for (const ScreenRecording& r : items_)
        if (r.id == id) return r;
    return std::nullopt;
}

void RecordingStore::add(ScreenRecording recording) {
    if (!posts_.onOwnThread()) {
        posts_.post([this, recording = std::move(recording)]() mutable { add(std::move(recording)); });
        return;
    }
    items_.prepend(std::move(recording));
    save();
    emit changed();
}

void RecordingStore::update(const QUuid& id, std::function<void(ScreenRecording&)> change) {
    if (!posts_.onOwnThread()) {
        posts_.post([this, id, change = std::move(change)]() mutable { update(id, std::move(change)); });
        return;
    }
    for (ScreenRecording& r : items_) {
        if (r.id != id) continue;
        change(r);
        save();
        emit changed();
        return;
    }
}

void RecordingStore::remove(const QUuid& id) {
    if (!posts_.onOwnThread()) {
        posts_.post([this, id] { remove(id); });
        return;
    }
    if (const auto found = get(id)) {
        // Only the recording's own folder: a stored "" or "../x" must never send anything else away.
        if (const auto folder = Files::inside(folder_, found->folder, area); folder && QFileInfo::exists(*folder))
            QFile::moveToTrash(*folder);
    }
    items_.removeIf([&](const ScreenRecording& r) { return r.id == id; });
    save();
    emit changed();
}

void RecordingStore::save() {
    if (!writable_) return;
    QDir().mkpath(folder_);
    Files::writeAtomic(file_, RecordingFile::encode(items_));
}
