#include "meetings/MeetingStore.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "core/Files.h"
#include "core/Log.h"
#include "core/Paths.h"
#include "core/SerialQueue.h"
#include "core/SharedSlot.h"
#include "core/Uuid.h"

namespace {
SerialQueue& io() {
    static SerialQueue* queue = new SerialQueue(QStringLiteral("parlune.meetings"));  // outlives every store
    return *queue;
}
}  // namespace

MeetingStore& MeetingStore::shared() {
    return SharedSlot<MeetingStore>::of().get([] {
        auto* s = new MeetingStore(file(), dir());  // lives until quit
        // Whatever thread touched it first, its changes belong to the event loop.
        if (QCoreApplication* app = QCoreApplication::instance()) s->moveToThread(app->thread());
        return s;
    });
}

void MeetingStore::resetForTests() { SharedSlot<MeetingStore>::of().renew(); }

MeetingStore::MeetingStore(QString path, QString folder, QObject* parent)
    : QObject(parent), path_(std::move(path)), folder_(std::move(folder)), saves_(io()) {
    const auto bytes = Files::read(path_);
    std::optional<QList<Meeting>> decoded = bytes ? MeetingFile::decode(*bytes) : std::nullopt;
    if (decoded) {
        // What was under way when the program stopped can no longer finish by itself.
        for (Meeting& m : *decoded)
            if (!m.finished()) m.status = QStringLiteral("interrupted");
        meetings_ = std::move(*decoded);
        return;
    }
    writable_ = StoreSaves::mayWriteOver(path_, QStringLiteral("meetings: the list will not be saved this run"));
}

MeetingStore::MeetingStore(QList<Meeting> meetings, QObject* parent)
    : QObject(parent), meetings_(std::move(meetings)), saves_(io()) {}

QString MeetingStore::dir() {
    const QString folder = Paths::file(QStringLiteral("meetings"));
    if (!QFileInfo::exists(folder)) ::mkdir(QFile::encodeName(folder).constData(), 0700);  // a failure is ignored
    return folder;
}

QString MeetingStore::file() { return Paths::file(QStringLiteral("meetings.json")); }

QList<Meeting> MeetingStore::meetings() const {
    std::lock_guard hold(mutex_);
    return meetings_;
}

std::optional<Meeting> MeetingStore::get(const QUuid& id) const {
    std::lock_guard hold(mutex_);
    for (const Meeting& m : meetings_)
        if (m.id == id) return m;
    return std::nullopt;
}

void MeetingStore::add(Meeting meeting) {
    if (!posts_.onOwnThread()) {
        posts_.post([this, meeting = std::move(meeting)]() mutable { add(std::move(meeting)); });
        return;
    }
    {
        std::lock_guard hold(mutex_);
        meetings_.prepend(std::move(meeting));
    }
    save();
    emit changed();
}

void MeetingStore::update(const QUuid& id, std::function<void(Meeting&)> change) {
    if (!posts_.onOwnThread()) {
        posts_.post([this, id, change = std::move(change)]() mutable { update(id, std::move(change)); });
        return;
    }
    // The change runs outside the lock, so it may read the store; only this thread writes the list, so
    // the place found stays the meeting's.
    qsizetype at = -1;
    Meeting edited;
    {
        std::lock_guard hold(mutex_);
        for (qsizetype i = 0; i < meetings_.size() && at < 0; ++i)
            if (meetings_[i].id == id) at = i;
        if (at < 0) return;
        edited = meetings_[at];
    }
    change(edited);
    {
        std::lock_guard hold(mutex_);
        meetings_[at] = std::move(edited);
    }
    save();
    emit changed();
}

void MeetingStore::remove(const QUuid& id) {
    if (!posts_.onOwnThread()) {
        posts_.post([this, id] { remove(id); });
        return;
    }
    QList<Meeting> gone;
    {
        std::lock_guard hold(mutex_);
        for (const Meeting& m : std::as_const(meetings_))
            if (m.id == id) gone << m;
        meetings_.removeIf([&](const Meeting& m) { return m.id == id; });
    }
    // Every record removed takes its own tracks along; a track already gone is no matter.
    for (const Meeting& m : std::as_const(gone)) {
        for (const auto& name : {m.meFile, m.themFile}) {
            if (!name) continue;
            if (const auto path = trackPath(m, *name)) QFile::remove(*path);
        }
    }
    save();
    emit changed();
}

bool MeetingStore::isTrackName(const Meeting& meeting, const QString& name) {
    const QString stem = Uuid::text(meeting.id);
    if (!name.startsWith(stem)) return false;
    const QString rest = name.mid(stem.size());
    if (rest == QLatin1String("-you.m4a") || rest == QLatin1String("-them.m4a")) return true;
    static const QLatin1String import("-import.");
    if (!rest.startsWith(import)) return false;
    const QString ext = rest.mid(import.size());
    return !ext.isEmpty() && std::all_of(ext.begin(), ext.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

std::optional<QString> MeetingStore::trackPath(const Meeting& meeting, const QString& name) const {
    if (!isTrackName(meeting, name)) {
        slog(QStringLiteral("meetings: refused track name ") + name);
        return std::nullopt;
    }
    return QDir(folder()).filePath(name);
}

void MeetingStore::save() {
    if (path_.isEmpty() || !writable_) return;
    // The list is shared with the snapshot, not copied: the next change on this thread copies it first.
    // Encoding and writing several megabytes of transcript run on the store's queue, in change order;
    // when changes come faster than writes, only the newest list is written.
    QList<Meeting> snapshot;
    {
        std::lock_guard hold(mutex_);
        snapshot = meetings_;
    }
    saves_.save([snapshot = std::move(snapshot), path = path_] {
        // A failed write leaves the previous file in place; the next change writes the whole list again.
        Files::writeAtomic(path, MeetingFile::encode(snapshot), true);
    });
}

void MeetingStore::waitForWrites() { io().drain(); }
