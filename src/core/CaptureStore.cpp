#include "core/CaptureStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include "core/Files.h"
#include "core/Log.h"
#include "core/Paths.h"
#include "core/SerialQueue.h"
#include "core/SharedSlot.h"

namespace {
constexpr double saveDelay = 0.4;  // seconds of quiet before the archive is written

SerialQueue& io() {
    static SerialQueue* queue = new SerialQueue(QStringLiteral("parlune.captures"));  // outlives every store
    return *queue;
}

void writeSnapshot(const QString& path, const QList<Capture>& snapshot) {
    // A failed write leaves the previous file in place; the next save tries again.
    Files::writeAtomic(path, CaptureFile::encode(snapshot));
}

}  // namespace

CaptureStore& CaptureStore::shared() {
    return SharedSlot<CaptureStore>::of().get([] {
        auto* s = new CaptureStore(Paths::captures(), Paths::historyReadable(), Paths::audio());
        // Whatever thread touched it first, its changes belong to the event loop.
        if (QCoreApplication* app = QCoreApplication::instance()) s->moveToThread(app->thread());
        return s;
    });
}

void CaptureStore::resetForTests() { SharedSlot<CaptureStore>::of().renew(); }

CaptureStore::CaptureStore(QString capturesPath, QString historyPath, QString audioFolder, QObject* parent)
    : QObject(parent),
      capturesPath_(std::move(capturesPath)),
      historyPath_(std::move(historyPath)),
      audioFolder_(std::move(audioFolder)),
      saves_(io(), saveDelay) {
    const auto bytes = Files::read(capturesPath_);
    std::optional<QList<Capture>> decoded = bytes ? CaptureFile::decode(*bytes) : std::nullopt;
    if (decoded) {
        captures_ = std::move(*decoded);
        return;
    }
    writable_ =
        StoreSaves::mayWriteOver(capturesPath_, QStringLiteral("captures: the archive will not be saved this run"));
}

CaptureStore::~CaptureStore() = default;

void CaptureStore::add(Capture capture) {
    if (!posts_.onOwnThread()) {
        posts_.post([this, capture = std::move(capture)]() mutable { add(std::move(capture)); });
        return;
    }
    captures_.prepend(capture);
    scheduleSave();
    appendHistory(capture);
    emit changed();
}

void CaptureStore::update(const QUuid& id, std::function<void(Capture&)> change) {
    if (!posts_.onOwnThread()) {
        posts_.post([this, id, change = std::move(change)]() mutable { update(id, std::move(change)); });
        return;
    }
    for (Capture& capture : captures_) {
        if (capture.id != id) continue;
        change(capture);
        scheduleSave();
        emit changed();
        return;
    }
}

void CaptureStore::remove(const QUuid& id) {
    if (!posts_.onOwnThread()) {
        posts_.post([this, id] { remove(id); });
        return;
    }
    for (const Capture& capture : std::as_const(captures_)) {
        if (capture.id != id) continue;
        if (capture.audio) {
            // Only a plain name inside the audio folder: a stored "../x" or absolute path deletes nothing.
            if (const auto path = Files::inside(audioFolder_, *capture.audio, QStringLiteral("captures")))
                QFile::remove(*path);
        }
        break;
    }
    captures_.removeIf([&](const Capture& c) { return c.id == id; });
    scheduleSave();
    emit changed();
}

void CaptureStore::updateMany(const QSet<QUuid>& ids, const std::function<void(Capture&)>& change) {
    for (Capture& capture : captures_)
        if (ids.contains(capture.id)) change(capture);
    scheduleSave();
    emit changed();
}

std::function<void()> CaptureStore::writeJob() const {
    // The snapshot shares the data until the live list next changes.
    return [snapshot = captures_, path = capturesPath_] { writeSnapshot(path, snapshot); };
}

void CaptureStore::scheduleSave() {
    if (writable_) saves_.save(writeJob());
}

void CaptureStore::flush() {
    // Changes other threads queued just before the quit would otherwise be lost with the event loop.
    posts_.runPosted();
    saves_.flush(writeJob());
}

void CaptureStore::writePendingNow() { saves_.writePendingNow(); }

void CaptureStore::waitForWrites() { io().drain(); }

void CaptureStore::appendHistory(const Capture& capture) {
    const QString date = QLocale().toString(capture.at.toLocalTime(), QStringLiteral("ddd d MMM yyyy, h:mm AP"));
    const QByteArray entry = (QStringLiteral("### ") + date + QStringLiteral(" · ") + capture.app + QLatin1Char('\n') +
                              capture.text + QStringLiteral("\n\n"))
                                 .toUtf8();
    // Only a file of its own: a folder or a pipe there is never written, a link never written through.
    const int fd = Files::openOwn(historyPath_, O_APPEND);
    if (fd < 0) return;
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return;
    }
    file.write(file.size() == 0 ? QByteArrayLiteral("# Parlune captures\n\n") + entry : entry);
}
