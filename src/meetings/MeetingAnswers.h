#pragma once
// Answering a question about the user's meetings: the best passages chosen within a budget, sent
// numbered to the language model with the question, and the numbers it cites turned back into sources
// that point into the meetings. Never fails: a plain message stands in for an answer that could not be had.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>
#include <nlohmann/json.hpp>
#include <optional>

#include "meetings/Meeting.h"
#include "meetings/MeetingAsk.h"
#include "model/Generable.h"

struct MeetingAnswer {
    QString answer;
    QList<int> sources;  // at most 4

    static const Generable::Schema& schema();
    static std::optional<MeetingAnswer> from(const GeneratedContent& content);
    nlohmann::ordered_json content() const;
};

struct AskSource {
    QUuid id;
    QUuid meetingID;
    std::optional<QUuid> segmentID;  // none for the meeting's notes
    QString title;
    QDateTime date;
    double at = 0;
    QString quote;

    bool operator==(const AskSource&) const = default;
};

struct AskResult {
    QString question;
    QString answer;
    QList<AskSource> sources;
    int searched = 0;

    bool operator==(const AskResult&) const = default;
};

namespace MeetingAsk {

// The answer to `question` from `meetings` (only the meeting `scope` when one is given). Blocks while the
// model answers: call it off the event loop.
AskResult ask(const QString& question, const QList<Meeting>& meetings, const std::optional<QUuid>& scope,
              const QDateTime& now);
// The fixed instructions of every question.
QString instructions();

// The passages sent with a question, and the characters they count for (each one's text and 80).
struct Chosen {
    QList<Passage> passages;
    int total = 0;
};
// From `picked`, in its order: each passage that still fits `budget`, at most 14; the first goes even when
// it alone is over, counting nothing; one that does not fit is skipped and a later, shorter one may go.
Chosen choose(const QList<Passage>& picked, int budget);
// The characters a question may send: 14,000 when a local engine answers, 4,200 for the on-device model.
int budget();

}  // namespace MeetingAsk
