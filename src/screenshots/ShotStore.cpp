/*
 * Keeps the screenshot list in memory and mirrors it to a JSON index after each change, with the
 * picture files beside that index. Construction loads the index; from then on a change edits
 * shots_, saves the whole list and only then emits changed(), so a listener can already ask
 * saved() how the write went. The index is strict in both directions: what encode() leaves out,
 * decode() must accept as absent, and one bad record rejects the whole list. An imported picture
 * is listed first, and its words are filled in later through setText().
 */
#include "screenshots/ShotStore.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMutex>
#include <QPointer>
#include <nlohmann/json.hpp>

#include "core/Clock.h"
#include "core/Files.h"
#include "core/Iso8601.h"
#include "core/Log.h"
#include "core/Paths.h"
#include "core/SharedSlot.h"
#include "core/StoreQueue.h"
#include "core/Uuid.h"
#include "screenshots/TextReader.h"

using json = nlohmann::json;
using ordered = nlohmann::ordered_json;

namespace Paths {
QString shots() {
    // Found again when the data folder moves (tests give each case a fresh home).
    static QMutex mutex;
    static QString forDir, folder;
    QMutexLocker lock(&mutex);
    // Both statics are compared and replaced under the lock, so they stay a matching pair; while
    // the data folder stays the same, no directory call is made.
    const QString base = Paths::dir();
    if (base != forDir) {
        folder = QDir(base).filePath(QStringLiteral("Screenshots"));
        QDir().mkpath(folder);
        forDir = base;
    }
    return folder;
}
}  // namespace Paths

namespace ShotImage {
std::optional<QByteArray> pngData(const QImage& image) {
    if (image.isNull()) return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG") || bytes.isEmpty()) return std::nullopt;
    return bytes;
}

QSize pixelSize(const QByteArray& bytes) {
    // QBuffer wants a non-const array. The copy shares its bytes with the original, and reading
    // through the buffer does not detach it.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size usually comes from the picture's header without decoding any pixels; the full read
    // below is only for pictures whose reader cannot tell it that way.
    const QSize size = reader.size();
    if (size.isValid()) return size;
    const QImage image = reader.read();
    return image.isNull() ? QSize(0, 0) : image.size();
}
}  // namespace ShotImage

namespace {

std::string utf8(const QString& s) { return s.toStdString(); }

// Gives null both for a missing key and for a value of the wrong type, so one test covers both.
// The pointer reaches into `object` and is valid only as long as that is.
template <typename Check>
const json* member(const json& object, const char* key, Check check) {
    const auto it = object.find(key);
    if (it == object.end() || !check(*it)) return nullptr;
    return &*it;
}

std::optional<Shot> decodeOne(const json& j) {
    if (!j.is_object()) return std::nullopt;
    auto isString = [](const json& v) { return v.is_string(); };
    // Holds for 800 but not for 800.0, which parses as a floating-point number and so makes the
    // record malformed.
    auto isInt = [](const json& v) { return v.is_number_integer(); };
    auto isBool = [](const json& v) { return v.is_boolean(); };
    auto str = [](const json* v) { return QString::fromStdString(v->get<std::string>()); };
    const json *id = member(j, "id", isString), *at = member(j, "at", isString), *kind = member(j, "kind", isString),
               *file = member(j, "file", isString), *text = member(j, "text", isString),
               *app = member(j, "app", isString), *width = member(j, "width", isInt),
               *height = member(j, "height", isInt), *starred = member(j, "starred", isBool),
               *note = member(j, "note", isString);
    if (!id || !at || !kind || !file || !text || !app || !width || !height || !starred || !note) return std::nullopt;
    Shot shot;
    const auto uuid = Uuid::parse(str(id));
    const auto date = Iso8601::parse(str(at));
    if (!uuid || !date) return std::nullopt;
    const auto original = j.find("original");
    if (original != j.end()) {
        // Present means a text: a null or a number is as malformed as a missing required key.
        if (!original->is_string()) return std::nullopt;
        shot.original = QString::fromStdString(original->get<std::string>());
    }
    shot.id = *uuid;
    shot.at = *date;
    shot.kind = str(kind);
    shot.file = str(file);
    shot.text = str(text);
    shot.app = str(app);
    shot.width = int(width->get<qint64>());
    shot.height = int(height->get<qint64>());
    shot.starred = starred->get<bool>();
    shot.note = str(note);
    return shot;
}

}  // namespace

ShotStore& ShotStore::shared() {
    return SharedSlot<ShotStore>::of().get([] {
        auto* s = new ShotStore(QDir(Paths::shots()).filePath(QStringLiteral("shots.json")));  // lives until exit
        // A QObject belongs to the thread that creates it, and the first call may come from
        // another one; the move makes queued calls run on the application's thread. Without an
        // application object the store stays where it was made.
        if (QCoreApplication* app = QCoreApplication::instance()) s->moveToThread(app->thread());
        return s;
    });
}

void ShotStore::resetForTests() { SharedSlot<ShotStore>::of().renew(); }

ShotStore::ShotStore(QString index) : index_(std::move(index)) { load(); }

QString ShotStore::folder() const { return QFileInfo(index_).absolutePath(); }

void ShotStore::load() {
    const auto bytes = Files::read(index_);
    auto decoded = bytes ? decode(*bytes) : std::nullopt;
    if (!decoded) {
        // Never write a near-empty list over records the user may still want back, whether the index
        // is damaged or cannot be opened at all. With no index yet this clears the way for the first save.
        writable_ =
            StoreSaves::mayWriteOver(index_, QStringLiteral("screenshot: the index will not be saved this run"));
        return;
    }
    shots_ = std::move(*decoded);
}

bool ShotStore::save() {
    // From here on changes live in memory only: the index on disk is left untouched and saved()
    // reports false.
    if (!writable_) return saved_ = false;
    saved_ = Files::writeAtomic(index_, encode(shots_));
    return saved_;
}

void ShotStore::add(const Shot& shot) {
    shots_.prepend(shot);
    save();
    emit changed();
}

// The stored record is overwritten whole and keeps its place in the list. Fields that changed
// since the caller took its copy are overwritten too; change() is the way to edit just some of
// them.
void ShotStore::update(const Shot& shot) {
    for (Shot& s : shots_)
        if (s.id == shot.id) {
            s = shot;
            save();
            emit changed();
            return;
        }
}

std::optional<Shot> ShotStore::change(const QUuid& id, const std::function<void(Shot&)>& edit) {
    for (Shot& s : shots_)
        if (s.id == id) {
            // `s` refers into shots_, so `edit` must not add or remove records.
            edit(s);
            // Copied before the signal goes out, because a slot may alter the list and leave `s`
            // dangling.
            const Shot changed = s;
            save();
            emit this->changed();
            return changed;
        }
    return std::nullopt;
}

void ShotStore::setText(const QUuid& id, const QString& text) {
    change(id, [&](Shot& s) { s.text = text; });
}

std::optional<Shot> ShotStore::find(const QUuid& id) const {
    for (const Shot& s : shots_)
        if (s.id == id) return s;
    return std::nullopt;
}

std::optional<QString> ShotStore::pathOf(const QString& name) const {
    return Files::inside(folder(), name, QStringLiteral("screenshot"));
}

void ShotStore::remove(const Shot& shot) {
    // A name from the index that is not a plain file name deletes nothing.
    if (auto path = pathOf(shot.file)) QFile::remove(*path);
    if (shot.original)
        if (auto path = pathOf(*shot.original)) QFile::remove(*path);
    shots_.removeIf([&](const Shot& s) { return s.id == shot.id; });
    save();
    emit changed();
}

std::optional<Shot> ShotStore::importImage(const QString& path) {
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    const auto png = ShotImage::pngData(image);
    if (!png) return std::nullopt;
    Shot shot = Shot::make();
    shot.file = QStringLiteral("shot-") + stamp() + QStringLiteral(".png");
    if (!Files::writeAtomic(QDir(folder()).filePath(shot.file), *png))
        slog(QStringLiteral("screenshot: couldn't keep the imported picture ") + shot.file);
    shot.app = QStringLiteral("Imported · ") + QFileInfo(path).fileName();
    shot.width = image.width();
    shot.height = image.height();
    // The record has to be in the list before its words arrive, since setText() does nothing for
    // an id it cannot find.
    add(shot);
    const QUuid id = shot.id;
    // The callback is queued to this object's thread, so it cannot run before this function
    // returns, and it is dropped if the store is gone by then. It carries the id rather than the
    // record, and a picture without words gets an empty text.
    TextReader::read(*png, this, [this, id](std::optional<QString> words) { setText(id, words.value_or(QString())); });
    return shot;
}

QString ShotStore::stamp() {
    // The quotes keep "at" literal; unquoted, its letters would be taken as format codes. Two
    // stamps within one second differ by the random suffix.
    const QString local = Clock::shared().now().toLocalTime().toString(QStringLiteral("yyyy-MM-dd 'at' HH.mm.ss"));
    return local + QLatin1Char('-') + Uuid::text(Uuid::make()).left(4);
}

QByteArray ShotStore::encode(const QList<Shot>& shots) {
    // The ordered type writes keys in the order they are set below, where plain json would sort
    // them by name.
    ordered list = ordered::array();
    for (const Shot& s : shots) {
        ordered j;
        j["id"] = utf8(Uuid::text(s.id));
        j["at"] = utf8(Iso8601::format(s.at));
        j["kind"] = utf8(s.kind);
        j["file"] = utf8(s.file);
        // Left out rather than written as null, which decodeOne() would reject.
        if (s.original) j["original"] = utf8(*s.original);
        j["text"] = utf8(s.text);
        j["app"] = utf8(s.app);
        j["width"] = s.width;
        j["height"] = s.height;
        j["starred"] = s.starred;
        j["note"] = utf8(s.note);
        list.push_back(std::move(j));
    }
    // An empty list becomes "[]", which decodes to an empty list and not to none.
    return QByteArray::fromStdString(list.dump(2));
}

std::optional<QList<Shot>> ShotStore::decode(const QByteArray& bytes) {
    // With exceptions turned off, broken or empty input yields a discarded value, which is not an
    // array and so fails the next test.
    const json document = json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (!document.is_array()) return std::nullopt;
    QList<Shot> shots;
    for (const json& j : document) {
        auto shot = decodeOne(j);
        if (!shot) return std::nullopt;
        shots.append(std::move(*shot));
    }
    return shots;
}
