#pragma once
// The marks of an editor whose save failed as the program quit: kept as a draft, one small file per
// shot, and given back when that shot's editor opens again, so quitting never loses them and never
// waits on them.
#include <QList>
#include <QRectF>
#include <QString>
#include <QUuid>
#include <optional>

#include "screenshots/Mark.h"

namespace EditorDraft {

struct Draft {
    QList<Mark> marks;
    std::optional<QRectF> crop;
    bool operator==(const Draft&) const = default;
};

// The drafts folder: "shot-drafts" in the data folder (not beside the pictures, whose folder may be
// the very thing that could not be written).
QString folder();
// Writes the draft of shot `id`, replacing an older one. False (with a log line) when it could not.
bool keep(const QUuid& id, const Draft& draft);
// The draft of shot `id`, when there is one that reads; one that does not read is set aside.
std::optional<Draft> find(const QUuid& id);
// Forgets the draft of shot `id` (its marks were saved, or given up).
void drop(const QUuid& id);

QByteArray encode(const Draft& draft);
std::optional<Draft> decode(const QByteArray& bytes);

}  // namespace EditorDraft
