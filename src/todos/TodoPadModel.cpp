/*
 * Keeps the notepad's state behind setters that compare before they store, so setting a value it
 * already has is silent. A new model starts on today and on the Monday of this week. The two
 * static helpers serve the week strip and read no state.
 */
#include "todos/TodoPadModel.h"

#include <QTextBoundaryFinder>

#include "todos/TodoDays.h"

TodoPadModel::TodoPadModel() : day_(TodoDays::today()), weekStart_(monday(TodoDays::todayDate())) {}

namespace {
// Stores the value and tells whether it differed, which is what each setter uses to decide on
// emitting changed().
template <typename T>
bool assign(T& field, const T& value) {
    if (field == value) return false;
    field = value;
    return true;
}
}  // namespace

void TodoPadModel::setDay(const QString& day) {
    if (assign(day_, day)) emit changed();
}
void TodoPadModel::setWeekStart(const QDate& monday) {
    if (assign(weekStart_, monday)) emit changed();
}
void TodoPadModel::setKeyName(const QString& name) {
    if (assign(keyName_, name)) emit changed();
}
void TodoPadModel::setListening(bool on) {
    if (assign(listening_, on)) emit changed();
}
void TodoPadModel::setOnTop(bool on) {
    if (assign(onTop_, on)) emit changed();
}
void TodoPadModel::setBacklog(bool on) {
    if (assign(backlog_, on)) emit changed();
}

QString TodoPadModel::weekdayLetter(const QLocale& locale, int dayOfWeek) {
    // An empty name or one that reads as a number counts as no name, so the next format is tried,
    // and English last.
    const auto letters = [](const QString& name) {
        bool number = false;
        name.toInt(&number);
        return name.isEmpty() || number ? QString() : name;
    };
    QString name = letters(locale.dayName(dayOfWeek, QLocale::NarrowFormat));
    if (!name.isEmpty()) return name;
    name = letters(locale.dayName(dayOfWeek, QLocale::ShortFormat));
    if (name.isEmpty()) name = QLocale(QLocale::English).dayName(dayOfWeek, QLocale::ShortFormat);
    // A letter can take several UTF-16 units, for instance with a combining mark, so the cut is
    // made at the first grapheme boundary.
    QTextBoundaryFinder chars(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = chars.toNextBoundary();
    return name.left(end > 0 ? end : 1).toUpper();
}

QDate TodoPadModel::monday(const QDate& date) {
    if (!date.isValid()) return date;
    // dayOfWeek() runs from Monday 1 to Sunday 7: a Thursday moves back 3 days, a Sunday 6, and a
    // Monday stays.
    return date.addDays(1 - date.dayOfWeek());
}
