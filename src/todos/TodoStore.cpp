/*
 * Keeps the to-do list in memory and mirrors it to a JSON file. The methods that change items_
 * finish in save(), which drops old ticked to-dos, emits changed() and hands a snapshot of the
 * list to saves_, whose writes run on the serial queue from io(). The page, backlog and count
 * methods work on day keys, whose text order is date order, and return copies or numbers. Loading
 * accepts a file as a whole or not at all.
 */
#include "todos/TodoStore.h"

#include <QCoreApplication>
#include <QTimeZone>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <nlohmann/json.hpp>

#include "core/Files.h"
#include "core/Paths.h"
#include "core/SerialQueue.h"
#include "core/Uuid.h"
#include "text/UnicodeText.h"
#include "todos/TodoDays.h"

namespace {
// The file counts time from 1 January 2001, UTC.
constexpr qint64 referenceMSecs = 978307200000LL;

SerialQueue& io() {
    static SerialQueue* queue = new SerialQueue(QStringLiteral("parlune.todos"));  // outlives every store
    return *queue;
}

void writeSnapshot(const QString& path, const QList<Todo>& snapshot) {
    // A failed write leaves the previous file in place; the next change tries again.
    Files::writeAtomic(path, TodoStore::encode(snapshot));
}

// Covers line feed, vertical tab, form feed, carriage return, next line, and the Unicode line and
// paragraph separators. A CR LF pair counts as two breaks; the empty piece between them is dropped
// by cleanLine.
bool isLineBreak(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

QString trimmedOf(const QString& text, const QString& chars) {
    qsizetype from = 0, to = text.size();
    while (from < to && chars.contains(text.at(from))) ++from;
    while (to > from && chars.contains(text.at(to - 1))) --to;
    return text.mid(from, to - from);
}

const QString& blanks() {
    static const QString s = QStringLiteral(" \t");
    return s;
}

// Bullets, dashes, stars, ballot boxes and spaces, stripped from both ends of a line in any mix,
// so "- ☐ milk" leaves "milk".
const QString& listMarks() {
    static const QString s = QStringLiteral("\u2022-*\u2610\u2611 ");
    return s;
}

// One line of an added text as the to-do it makes, or none.
std::optional<QString> cleanLine(const QString& raw) {
    // Marks go first so that a "To do:" behind a bullet is still at the start. "- To do: buy
    // milk." becomes "To do: buy milk.", then "buy milk.", then "buy milk", and is kept as "Buy
    // milk".
    QString line = trimmedOf(trimmedOf(raw, blanks()), listMarks());
    if (line.startsWith(QLatin1String("To do:")) || line.startsWith(QLatin1String("To-do:")))
        line = trimmedOf(line.mid(line.indexOf(QLatin1Char(':')) + 1), blanks());
    // One closing full stop is dropped, while an ending of two or more dots stays. A line of just
    // "." becomes empty and makes no to-do.
    if (line.endsWith(QLatin1Char('.')) && !line.endsWith(QLatin1String(".."))) line.chop(1);
    if (line.isEmpty()) return std::nullopt;
    return UnicodeText::upperFirst(line);
}

// Stable order by day, then by creation.
void sortByDay(QList<Todo>& list) {
    std::stable_sort(list.begin(), list.end(), [](const Todo& a, const Todo& b) {
        if (a.day != b.day) return a.day < b.day;
        return a.created < b.created;
    });
}
}  // namespace

namespace {
// Set once shared() has built the store, so flushShared() can reach it without creating it and
// reading the file.
std::atomic<TodoStore*> made{nullptr};
}

TodoStore& TodoStore::shared() {
    static TodoStore* store = [] {
        auto* s = new TodoStore(Paths::file(QStringLiteral("todos.json")));
        // The first call may come from another thread; the move gives the object the application's
        // thread, where its queued signals and events then belong.
        if (QCoreApplication* app = QCoreApplication::instance()) s->moveToThread(app->thread());
        made = s;
        return s;
    }();
    return *store;
}

void TodoStore::flushShared() {
    if (TodoStore* s = made.load()) s->flush();
}

// file_ stays unset here, so save() still prunes and emits but queues no write.
TodoStore::TodoStore(QList<Todo> demo, QObject* parent)
    : QObject(parent), items_(std::move(demo)), saves_(io(), saveDelay) {}

TodoStore::TodoStore(const QString& path, QObject* parent) : QObject(parent), file_(path), saves_(io(), saveDelay) {
    const auto bytes = Files::read(path);
    if (bytes)
        if (auto decoded = decode(*bytes)) {
            items_ = std::move(*decoded);
            return;
        }
    // Reached when the file could not be read or did not decode. The list then starts empty, and
    // this answer decides whether save() may replace what is at the path.
    writable_ = StoreSaves::mayWriteOver(path, QStringLiteral("today: the to-do list will not be saved this run"));
}

TodoStore::~TodoStore() = default;

// The pointer leads into items_, so it must not be used after the list grows, shrinks or is copied
// and changed; callers write through it before save(), which may remove entries.
Todo* TodoStore::find(const QUuid& id) {
    for (Todo& t : items_)
        if (t.id == id) return &t;
    return nullptr;
}

int TodoStore::add(const QString& text, const QString& day) {
    int added = 0;
    const QDateTime now = TodoDays::now();
    qsizetype start = 0;
    // Runs one step past the last character so that a final line without a break is closed too. In
    // "Milk\nBread" the break at 4 yields "Milk" and the end at 10 yields "Bread". All lines share
    // one creation time, and the stable sorts keep them in the order they were given.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineBreak(text.at(i))) continue;
        if (const auto line = cleanLine(text.mid(start, i - start))) {
            items_.append(Todo{Uuid::make(), *line, day, false, std::nullopt, now});
            ++added;
        }
        start = i + 1;
    }
    if (added > 0) save();
    return added;
}

QList<Todo> TodoStore::page(const QString& day) const {
    const QString today = TodoDays::today();
    QList<Todo> out;
    // Today's page also holds to-dos of earlier days that were ticked today, so ticking one from
    // the backlog keeps it in sight until the day ends. Any other page is just its own day.
    if (day == today) {
        for (const Todo& t : items_)
            if (t.day == today || (t.day < today && t.done && t.doneDay == today)) out.append(t);
        sortByDay(out);
    } else {
        for (const Todo& t : items_)
            if (t.day == day) out.append(t);
        std::stable_sort(out.begin(), out.end(), [](const Todo& a, const Todo& b) { return a.created < b.created; });
    }
    return out;
}

QList<Todo> TodoStore::backlog() const {
    const QString today = TodoDays::today();
    QList<Todo> out;
    for (const Todo& t : items_)
        if (!t.done && t.day < today) out.append(t);
    sortByDay(out);
    return out;
}

int TodoStore::left(const QString& day) const {
    // page()'s rule counted without copying: the earlier days' to-dos on today's page are all ticked.
    int n = 0;
    for (const Todo& t : items_)
        if (!t.done && t.day == day) ++n;
    return n;
}

void TodoStore::move(const QUuid& id, const QString& day) {
    Todo* t = find(id);
    if (!t) return;
    t->day = day;
    save();
}

void TodoStore::moveBacklog(const QString& day) {
    // backlog() returns copies, so each one is looked up again by id to change the live to-do. One
    // save() at the end covers them all.
    const QList<Todo> list = backlog();
    for (const Todo& b : list)
        if (Todo* t = find(b.id)) t->day = day;
    save();
}

void TodoStore::toggle(const QUuid& id) {
    Todo* t = find(id);
    if (!t) return;
    t->done = !t->done;
    // Unticking clears the day as well, so a later tick starts the keeping time afresh.
    t->doneDay = t->done ? std::optional<QString>(TodoDays::today()) : std::nullopt;
    save();
}

void TodoStore::edit(const QUuid& id, const QString& text) {
    Todo* t = find(id);
    if (!t) return;
    const QString trimmed = trimmedOf(text, blanks());
    // Clearing the text deletes the to-do. Only blanks are trimmed here; list marks and a closing
    // full stop, which add() strips, are kept.
    if (trimmed.isEmpty())
        items_.removeIf([&](const Todo& x) { return x.id == id; });
    else
        t->text = trimmed;
    save();
}

void TodoStore::remove(const QUuid& id) {
    items_.removeIf([&](const Todo& t) { return t.id == id; });
    save();
}

void TodoStore::clearTicked(const QString& day) {
    // Goes by what page() shows, so for today it also removes earlier days' to-dos ticked today.
    // The ids are gathered first because the removal changes the list.
    QList<QUuid> ids;
    for (const Todo& t : page(day))
        if (t.done) ids.append(t.id);
    items_.removeIf([&](const Todo& t) { return ids.contains(t.id); });
    save();
}

void TodoStore::save() {
    // The limit is a day key, so ticked to-dos expire by whole days. One without a doneDay is
    // measured by its own day, and an unticked one is never dropped.
    const QString cutOff = TodoDays::key(TodoDays::now().addSecs(-keepTicked));
    items_.removeIf([&](const Todo& t) { return t.done && t.doneDay.value_or(t.day) < cutOff; });
    emit changed();
    if (file_ && writable_) saves_.save(writeJob());
}

std::function<void()> TodoStore::writeJob() const {
    // The snapshot shares the data until the live list next changes.
    return [snapshot = items_, path = file_.value_or(QString())] { writeSnapshot(path, snapshot); };
}

void TodoStore::flush() { saves_.flush(writeJob()); }

void TodoStore::waitForWrites() { io().drain(); }

QByteArray TodoStore::encode(const QList<Todo>& items) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const Todo& t : items) {
        nlohmann::ordered_json o;
        o["id"] = Uuid::text(t.id).toStdString();
        o["text"] = t.text.toStdString();
        o["day"] = t.day.toStdString();
        o["done"] = t.done;
        if (t.doneDay) o["doneDay"] = t.doneDay->toStdString();
        // Seconds with a fraction: a to-do created at 00:01:30.500 UTC on 1 January 2001 is
        // written as 90.5.
        o["created"] = double(t.created.toMSecsSinceEpoch() - referenceMSecs) / 1000.0;
        out.push_back(std::move(o));
    }
    return QByteArray::fromStdString(out.dump());
}

// One malformed entry rejects the whole list instead of being skipped, since the next save would
// otherwise write the file without it. Parsing runs with exceptions off, so broken JSON arrives as
// a discarded value.
std::optional<QList<Todo>> TodoStore::decode(const QByteArray& bytes) {
    nlohmann::json doc = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_array()) return std::nullopt;
    QList<Todo> out;
    out.reserve(qsizetype(doc.size()));
    auto text = [](const nlohmann::json& o, const char* key) -> std::optional<QString> {
        const auto it = o.find(key);
        if (it == o.end() || !it->is_string()) return std::nullopt;
        return QString::fromStdString(it->get<std::string>());
    };
    for (const nlohmann::json& o : doc) {
        if (!o.is_object()) return std::nullopt;
        const auto idText = text(o, "id"), body = text(o, "text"), day = text(o, "day");
        if (!idText || !body || !day) return std::nullopt;
        const auto id = Uuid::parse(*idText);
        if (!id) return std::nullopt;
        const auto done = o.find("done");
        if (done == o.end() || !done->is_boolean()) return std::nullopt;
        const auto created = o.find("created");
        if (created == o.end() || !created->is_number()) return std::nullopt;
        const double seconds = created->get<double>();
        // Keeps the conversion below within range: 1e11 seconds is 1e14 milliseconds, far below
        // the limit of qint64.
        if (!std::isfinite(seconds) || std::abs(seconds) > 1e11) return std::nullopt;
        std::optional<QString> doneDay;
        // A missing or null doneDay is accepted as unset; any other non-string rejects the list.
        if (const auto dd = o.find("doneDay"); dd != o.end() && !dd->is_null()) {
            if (!dd->is_string()) return std::nullopt;
            doneDay = QString::fromStdString(dd->get<std::string>());
        }
        out.append(Todo{
            *id, *body, *day, done->get<bool>(), doneDay,
            QDateTime::fromMSecsSinceEpoch(referenceMSecs + qint64(std::llround(seconds * 1000.0)), QTimeZone::utc())});
    }
    return out;
}
