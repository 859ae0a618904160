#include "core/StoreQueue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "core/Clock.h"
#include "core/Log.h"
#include "core/Paths.h"
#include "core/SerialQueue.h"

bool StorePosts::onOwnThread() const { return QThread::currentThread() == owner_->thread(); }

void StorePosts::post(std::function<void()> work) {
    {
        QMutexLocker lock(&mutex_);
        posted_.push_back(std::move(work));
    }
    // With the store as context, a store deleted meanwhile drops the call.
    QMetaObject::invokeMethod(
        owner_, [this] { runPosted(); }, Qt::QueuedConnection);
}

void StorePosts::runPosted() {
    for (;;) {
        std::function<void()> next;
        {
            QMutexLocker lock(&mutex_);
            if (posted_.empty()) return;
            next = std::move(posted_.front());
            posted_.pop_front();
        }
        next();
    }
}

StoreSaves::~StoreSaves() {
    if (timer_) timer_->cancel();
}

void StoreSaves::writePending(Pending& pending) {
    std::function<void()> write;
    {
        QMutexLocker lock(&pending.mutex);
        write = std::exchange(pending.write, nullptr);
    }
    if (write) write();
}

void StoreSaves::save(std::function<void()> write) {
    {
        QMutexLocker lock(&pending_->mutex);
        pending_->write = std::move(write);
    }
    saved_ = true;
    auto queue = [pending = pending_, io = &io_] { io->async([pending] { writePending(*pending); }); };
    if (delay_ <= 0) {
        queue();
        return;
    }
    if (timer_) timer_->cancel();
    timer_ = Clock::shared().after(delay_, std::move(queue));
}

void StoreSaves::flush(const std::function<void()>& write) {
    if (!saved_) return;
    saved_ = false;
    if (timer_) timer_->cancel();
    timer_.reset();
    {
        QMutexLocker lock(&pending_->mutex);
        pending_->write = nullptr;  // what it would write, `write` writes now
    }
    io_.sync(write);
}

void StoreSaves::writePendingNow() {
    io_.sync([pending = pending_] { writePending(*pending); });
}

bool StoreSaves::mayWriteOver(const QString& path, const QString& refusal, Folder folder) {
    return setAside(path, refusal, folder);  // also true when nothing is there: a first run
}

bool StoreSaves::setAside(const QString& path, const QString& refusal, Folder folder) {
    QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) return true;
    const QString then = refusal.isEmpty() ? QString() : QStringLiteral(": ") + refusal;
    if (folder == Folder::leave && info.isDir() && !info.isSymLink()) {
        // Somebody's folder, not a damaged store: it stays where it is, and nothing is written there.
        slog(info.fileName() + QStringLiteral(" is a folder, not a file; leaving it alone") + then);
        return false;
    }
    const QString stamp = Clock::shared().now().toLocalTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    const QString target =
        info.dir().filePath(info.completeBaseName() + QStringLiteral(".unreadable-") + stamp + QStringLiteral(".json"));
    if (!QFile::rename(path, target)) {
        slog(info.fileName() + QStringLiteral(" wouldn't read and couldn't be moved aside; leaving it alone") + then);
        return false;
    }
    slog(info.fileName() + QStringLiteral(" wouldn't read; kept it as ") + QFileInfo(target).fileName());
    return true;
}
