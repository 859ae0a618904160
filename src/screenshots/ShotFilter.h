#pragma once
// Which kept shots the Screenshots page shows, and what a tile says about one.
#include <QList>
#include <QString>

#include "screenshots/Shot.h"

namespace ShotFilter {
// The shots that pass `filter` ("all", "shot", "text", "starred") and the search, in the store's order.
// The search is trimmed of spaces and tabs and matched, in small letters, as a plain substring of the
// words, the source application or the note.
QList<Shot> shown(const QList<Shot>& shots, const QString& search, const QString& filter);
// The page's message when nothing is shown: "Nothing matches “…”." with the search as typed.
QString nothingMatches(const QString& search);
// The message of an empty store, with the two tools' shortcut captions (or their names).
QString emptyStore(const QString& shotKey, const QString& grabKey);

// A tile's title: the words on one line, else the application, else "Screenshot".
QString title(const Shot& shot);
// A tile's caption: the date and time, then " · " and the application when there is one.
QString caption(const Shot& shot);
// The badges in order: "star.fill", "text.viewfinder", "scribble".
QStringList badges(const Shot& shot);
}  // namespace ShotFilter
