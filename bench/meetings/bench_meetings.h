#pragma once
// A one-hour meeting as the recorder and the transcription make it: both sides talking in turns, a line
// every few seconds, with the user's microphone also hearing some of what the other side says.
#include <QTimeZone>

#include "core/Uuid.h"
#include "meetings/Meeting.h"

namespace BenchMeetings {

inline QString line(int i) {
    return QStringLiteral(
               "so I think we should send the updated deck to the client before friday and check the "
               "numbers with finance again %1")
        .arg(i);
}

// The lines heard on one track: one every `every` seconds for an hour, in turns of talking and not.
inline QList<Segment> track(const QString& speaker, double offset, double every) {
    QList<Segment> lines;
    for (double t = offset; t < 3600; t += every) {
        if (int(t / 60) % 2 == (speaker == QLatin1String("You") ? 0 : 1) && int(t) % 7 != 0) continue;
        lines << Segment{Uuid::make(), speaker, t, line(int(t))};
    }
    return lines;
}

inline Meeting hourLong(int i) {
    Meeting m;
    m.id = Uuid::make();
    m.title = QStringLiteral("Weekly sync %1").arg(i);
    m.start = QDateTime(QDate(2026, 1, 5), QTime(9, 0), QTimeZone::utc()).addDays(i);
    m.seconds = 3600;
    m.app = QStringLiteral("Zoom");
    m.status = QStringLiteral("done");
    // The merged transcript: a turn per speaker change, about every 20 s over the hour.
    for (int s = 0; s < 180; ++s) {
        const bool you = s % 2 == 0;
        QString text;
        for (int k = 0; k < 3; ++k) text += line(s * 3 + k) + QLatin1Char(' ');
        m.segments << Segment{Uuid::make(), you ? QStringLiteral("You") : QStringLiteral("Them"), s * 20.0,
                              text.trimmed()};
    }
    m.summary = QStringLiteral("The team went over the deck and the numbers. ").repeated(4);
    m.keyPoints = QStringList(8, QStringLiteral("The deck needs the new numbers"));
    m.decisions = QStringList(3, QStringLiteral("Ship on Friday"));
    m.actions = QStringList(5, QStringLiteral("Sam: send the updated quote (by Friday)"));
    m.meFile = Uuid::text(m.id) + QStringLiteral("-you.m4a");
    m.themFile = Uuid::text(m.id) + QStringLiteral("-them.m4a");
    m.them = QStringLiteral("Anna, Ben");
    return m;
}

}  // namespace BenchMeetings
