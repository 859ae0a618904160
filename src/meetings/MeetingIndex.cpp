#include "meetings/MeetingIndex.h"

#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>

#include "core/Files.h"
#include "core/Log.h"
#include "core/Paths.h"
#include "core/SerialQueue.h"
#include "meetings/MeetingAsk.h"
#include "meetings/MeetingStore.h"

namespace {
constexpr int quietAfterChange = 3000;  // ms: a meeting being transcribed changes many times in a row

// Behind whatever the user is doing: the work only saves a wait later. For as long as the queue's thread
// lasts: it cannot take its priority back, and all the work after the first read is of this kind.
void behindTheUser() { ::setpriority(PRIO_PROCESS, ::gettid(), 10); }
}  // namespace

MeetingIndex& MeetingIndex::shared() {
    static MeetingIndex* index = [] {
        auto* i = new MeetingIndex(MeetingStore::shared(), file());  // lives until quit
        if (QCoreApplication* app = QCoreApplication::instance()) i->moveToThread(app->thread());
        return i;
    }();
    return *index;
}

QString MeetingIndex::file() { return Paths::file(QStringLiteral("meetings-index.bin")); }

MeetingIndex::MeetingIndex(MeetingStore& store, QString path, QObject* parent)
    : QObject(parent), store_(store), path_(std::move(path)) {
    quiet_.setSingleShot(true);
    quiet_.setInterval(quietAfterChange);
    connect(&quiet_, &QTimer::timeout, this, &MeetingIndex::write);
}

MeetingIndex::~MeetingIndex() = default;

void MeetingIndex::start() {
    if (work_) return;
    work_ = std::make_unique<SerialQueue>(QStringLiteral("parlune.meetings.index"));
    connect(&store_, &MeetingStore::changed, &quiet_, qOverload<>(&QTimer::start));
    // A question asked meanwhile waits for the file, which reads in a fraction of the time making the
    // passages takes; what the file lacks is made after it, behind whatever the user is doing.
    work_->async([meetings = store_.meetings(), path = path_, coming = MeetingAsk::indexComing(), stop = stopping_,
                  onDisk = onDisk_]() mutable {
        std::optional<MeetingAsk::IndexRead> read;
        // Read whole only when the header says the size the file has, and that size is one the meetings
        // could fill: never a large file that is not an index, nor a pipe.
        const std::optional<Files::Start> head = Files::readStart(path, MeetingAsk::indexHeaderSize);
        const std::optional<qint64> size = head ? MeetingAsk::indexFileSize(head->bytes) : std::nullopt;
        if (size && *size == head->size && *size <= MeetingAsk::indexLimit(meetings))
            if (const std::optional<QByteArray> bytes = Files::read(path, *size))
                read = MeetingAsk::readIndex(*bytes, meetings);
        if (!read && (head || QFileInfo::exists(path)))
            slog(QStringLiteral("meetings: the question index was unreadable; making it again"));
        coming.reset();
        behindTheUser();
        MeetingAsk::prepare(meetings, stop.get());
        if (read && read->missing == 0 && read->extra == 0)
            *onDisk = MeetingAsk::indexPrint(meetings);
        else if (!*stop && Files::writeAtomic(path, MeetingAsk::indexBytes(meetings), true))
            *onDisk = MeetingAsk::indexPrint(meetings);
    });
}

void MeetingIndex::write() {
    if (!work_ || *stopping_) return;
    work_->async([meetings = store_.meetings(), path = path_, stop = stopping_, onDisk = onDisk_] {
        behindTheUser();
        MeetingAsk::keepOnly(meetings);  // what was deleted need not be kept
        // A change of status, length or tracks leaves the file as it is.
        const quint64 print = MeetingAsk::indexPrint(meetings);
        if (print == *onDisk) return;
        MeetingAsk::prepare(meetings, stop.get());
        if (!*stop && Files::writeAtomic(path, MeetingAsk::indexBytes(meetings), true)) *onDisk = print;
    });
}

void MeetingIndex::stop() {
    *stopping_ = true;
    quiet_.stop();
    waitForWork();
}

void MeetingIndex::waitForWork() {
    if (work_) work_->drain();
}
