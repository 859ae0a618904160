/*
 * Selects shots for display and builds the texts and badge names that describe them. A shot must
 * pass the filter first and then, if the trimmed search is not empty, contain it in at least one
 * of three fields. Nothing here changes a shot or reorders the list.
 */
#include "screenshots/ShotFilter.h"

#include <QLocale>

#include "text/LocalDates.h"

namespace ShotFilter {

namespace {
// Works inwards from both ends and leaves line breaks alone. A string of only blanks makes the two
// positions meet, giving an empty result, which shown() treats as no search.
QString trimBlanks(const QString& s) {
    qsizetype a = 0, b = s.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (a < b && blank(s[a])) ++a;
    while (b > a && blank(s[b - 1])) --b;
    return s.mid(a, b - a);
}
}  // namespace

QList<Shot> shown(const QList<Shot>& shots, const QString& search, const QString& filter) {
    const QString query = trimBlanks(search).toLower();
    QList<Shot> out;
    for (const Shot& s : shots) {
        // Names other than "all" and "starred" are compared directly with the shot's kind, so a
        // filter that matches no kind gives an empty list.
        const bool passes = filter == QLatin1String("all")       ? true
                            : filter == QLatin1String("starred") ? s.starred
                                                                 : s.kind == filter;
        if (!passes) continue;
        if (!query.isEmpty() && !s.text.toLower().contains(query) && !s.app.toLower().contains(query) &&
            !s.note.toLower().contains(query))
            continue;
        out.append(s);
    }
    return out;
}

QString nothingMatches(const QString& search) {
    return QStringLiteral("Nothing matches “") + search + QStringLiteral("”.");
}

QString emptyStore(const QString& shotKey, const QString& grabKey) {
    return QStringLiteral("Everything you grab is kept here, on this computer: from this page and from ") +
           (shotKey.isEmpty() ? QStringLiteral("Screenshot") : shotKey) + QStringLiteral(" / ") +
           (grabKey.isEmpty() ? QStringLiteral("Grab text") : grabKey) +
           QStringLiteral(" in any app. You can also drop pictures here.");
}

QString title(const Shot& shot) {
    // replace() edits in place, so it works on a copy of the words. Each line break becomes one
    // space, which means a blank line between two words leaves two spaces.
    if (!shot.text.isEmpty()) return QString(shot.text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (!shot.app.isEmpty()) return shot.app;
    return QStringLiteral("Screenshot");
}

QString caption(const Shot& shot) {
    // A moment is written one way everywhere: the locale's abbreviated date and short time.
    QString out = LocalDates::abbreviated(shot.at);
    if (!shot.app.isEmpty()) out += QStringLiteral(" · ") + shot.app;
    return out;
}

QStringList badges(const Shot& shot) {
    QStringList out;
    if (shot.starred) out << QStringLiteral("star.fill");
    if (shot.kind == QLatin1String("text")) out << QStringLiteral("text.viewfinder");
    // The mere presence of a kept original decides this badge, so it marks shots that have been
    // saved from the editor.
    if (shot.original) out << QStringLiteral("scribble");
    return out;
}

}  // namespace ShotFilter
