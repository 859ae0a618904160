#pragma once
// The recorded meetings and the folder their tracks live in. Used on the event loop's thread.
// The meetings file itself is not read yet: the program's store holds no meeting until meeting capture
// writes one, so the sweep of old recordings finds none there.
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <functional>

#include "meetings/Meeting.h"

class MeetingStore : public QObject {
    Q_OBJECT
public:
    static MeetingStore& shared();
    // A store holding `meetings` (the shared one starts empty; tests give their own).
    explicit MeetingStore(QList<Meeting> meetings = {}, QObject* parent = nullptr);

    // The "meetings" folder in the data folder, where the audio tracks live (not created here).
    static QString dir();

    const QList<Meeting>& meetings() const { return meetings_; }
    // Applies `change` to the meeting with this id in place; an unknown id changes nothing.
    void update(const QUuid& id, const std::function<void(Meeting&)>& change);

signals:
    void changed();

private:
    QList<Meeting> meetings_;
};
