#include "meetings/MeetingStore.h"

#include "core/Paths.h"

MeetingStore& MeetingStore::shared() {
    static MeetingStore* store = new MeetingStore();  // lives until quit
    return *store;
}

MeetingStore::MeetingStore(QList<Meeting> meetings, QObject* parent)
    : QObject(parent), meetings_(std::move(meetings)) {}

QString MeetingStore::dir() { return Paths::file(QStringLiteral("meetings")); }

void MeetingStore::update(const QUuid& id, const std::function<void(Meeting&)>& change) {
    for (Meeting& m : meetings_) {
        if (m.id != id) continue;
        change(m);
        emit changed();
        return;
    }
}
