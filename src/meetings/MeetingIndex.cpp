#include "meetings/MeetingIndex.h"

#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>

#include "core/Files.h"
#include "core/Log.h"
#include "core/Paths.h"
#include "core/SerialQueue.h"
#include "meetings/MeetingAsk.h"
#include "meetings/MeetingStore.h"

namespace {
constexpr int quietAfterChange = 3000;  // ms: a meeting being transcribed changes many times in a row
}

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
    work_->async([meetings = store_.meetings(), path = path_, coming = MeetingAsk::indexComing()]() mutable {
        const std::optional<QByteArray> bytes = Files::read(path);
        std::optional<MeetingAsk::IndexRead> read;
        if (bytes) {
            read = MeetingAsk::readIndex(*bytes, meetings);
            if (!read) slog(QStringLiteral("meetings: the question index was unreadable; making it again"));
        }
        coming.reset();
        ::setpriority(PRIO_PROCESS, ::gettid(), 10);
        MeetingAsk::prepare(meetings);
        if (!read || read->missing > 0 || read->extra > 0)
            Files::writeAtomic(path, MeetingAsk::indexBytes(meetings), true);
    });
}

void MeetingIndex::write() {
    if (!work_) return;
    work_->async([meetings = store_.meetings(), path = path_] {
        MeetingAsk::keepOnly(meetings);  // what was deleted need not be kept
        Files::writeAtomic(path, MeetingAsk::indexBytes(meetings), true);
    });
}

void MeetingIndex::waitForWork() {
    if (work_) work_->drain();
}
