/*
 * Keeps the signatures and the log of signed copies in memory, each list backed by its own JSON
 * file, read once in the constructor. The load and save templates serve both files, and a writable
 * flag for each file can turn its saving off. add and record change the list first, write the
 * whole file and take the change back when that fails; changed is emitted only after a successful
 * write. A picture file is written before the entry that names it and deleted only after that
 * entry is gone from the file.
 */
#include "signing/SignStore.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <nlohmann/json.hpp>

#include "core/Clock.h"
#include "core/Files.h"
#include "core/Log.h"
#include "core/Paths.h"
#include "core/StoreQueue.h"
#include "core/Uuid.h"

using json = nlohmann::json;

namespace {

const QString kSignatures = QStringLiteral("signatures.json");
const QString kLog = QStringLiteral("signing-log.json");
// Far more than a person's signatures or a lifetime of signed copies; a larger file is not one of ours.
constexpr qint64 longestFile = 64LL << 20;

// The array under `key` of the file at `path`: none when there is no file; a file that does not decode
// or cannot be opened is set aside (and `writable` false when even that failed). An entry `fromLater`
// calls a later version's goes to `kept` as it is, to be written back with the rest.
template <typename T>
QList<T> load(const QString& path, const char* key, bool& writable, QList<json>* kept = nullptr,
              bool (*fromLater)(const json&) = nullptr) {
    const std::optional<QByteArray> bytes = Files::read(path, longestFile);
    // With exceptions turned off, bad JSON comes back as a discarded value, which is not an object
    // and so fails the test below.
    const json doc = bytes ? json::parse(bytes->constBegin(), bytes->constEnd(), nullptr, false) : json();
    QList<T> out;
    QList<json> later;
    // The order matters: indexing a const object by a key it lacks is not allowed, so contains
    // comes first.
    bool good = bytes && doc.is_object() && doc.contains(key) && doc[key].is_array();
    if (good)
        for (const json& item : doc[key]) {
            // Asked before fromJson, which refuses an unknown role and would make the whole file
            // count as bad.
            if (fromLater && fromLater(item)) {
                later << item;
                continue;
            }
            std::optional<T> value = T::fromJson(item);
            // One bad entry condemns the file; if it were merely skipped, the next save would
            // write the file without it.
            if (!value) {
                good = false;
                break;
            }
            out << *value;
        }
    if (good) {
        if (!later.isEmpty())
            slog(QStringLiteral("signing: kept %1 entries of %2 this version cannot use")
                     .arg(later.size())
                     .arg(QFileInfo(path).fileName()));
        if (kept) *kept = later;
        return out;
    }
    writable = StoreSaves::mayWriteOver(
        path, QStringLiteral("signing: ") + QFileInfo(path).fileName() + QStringLiteral(" will not be saved this run"),
        StoreSaves::Folder::leave);
    // Entries decoded before the bad one are dropped as well, and kept is left untouched.
    return {};
}

// Writes the known items first and the kept entries after them, so a file holding A, a later
// version's entry and B is saved as A, B and then that entry.
template <typename T>
bool save(const QString& path, const char* key, const QList<T>& items, bool writable, const QList<json>& kept = {}) {
    // Failing here makes add and record undo their change, so they don't report something as saved
    // that is not on disk.
    if (!writable) return false;
    // Made an array explicitly, because an empty list would otherwise be written as null, which
    // load refuses.
    json list = json::array();
    for (const T& item : items) list.push_back(item.toJson());
    for (const json& item : kept) list.push_back(item);
    const json doc = {{key, list}};
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (Files::writeAtomic(path, QByteArray::fromStdString(doc.dump(2)))) return true;
    slog(QStringLiteral("signing: could not write ") + QFileInfo(path).fileName());
    return false;
}

}  // namespace

SignStore& SignStore::shared() {
    // Made on first use and never deleted, so no destructor runs at exit while other code may
    // still hold the reference.
    static SignStore* store = new SignStore(QDir(Paths::dir()).filePath(QStringLiteral("Signatures")));
    return *store;
}

SignStore::SignStore(QString folder, QObject* parent) : QObject(parent), folder_(std::move(folder)) {
    const QDir dir(folder_);
    signatures_ = load<Signature>(dir.filePath(kSignatures), "signatures", signaturesWritable_, &later_,
                                  &Signature::fromLaterVersion);
    log_ = load<SignedCopy>(dir.filePath(kLog), "log", logWritable_);
}

std::optional<Signature> SignStore::signature(const QUuid& id) const {
    for (const Signature& s : signatures_)
        if (s.id == id) return s;
    return std::nullopt;
}

bool SignStore::add(Signature signature) {
    if (signature.id.isNull()) signature.id = Uuid::make();
    if (!signature.created.isValid()) signature.created = Clock::shared().now();
    signatures_.prepend(signature);
    if (!saveSignatures()) {
        signatures_.removeFirst();
        return false;
    }
    emit changed();
    return true;
}

std::optional<Signature> SignStore::addPicture(const QImage& picture, Signature::Role role) {
    if (picture.isNull()) return std::nullopt;
    Signature s;
    // Made here and not left to add, because the picture's file is named after the id.
    s.id = Uuid::make();
    s.kind = Signature::Kind::picture;
    s.role = role;
    s.picture = Uuid::text(s.id) + QStringLiteral(".png");
    QDir().mkpath(folder_);
    // Encoded in memory first, so a picture that fails to encode leaves no file behind.
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG") ||
        !Files::writeAtomic(QDir(folder_).filePath(s.picture), png)) {
        slog(QStringLiteral("signing: could not keep the picture"));
        return std::nullopt;
    }
    if (!add(s)) {
        // No saved entry names this file now, so nothing would ever remove it later.
        QFile::remove(QDir(folder_).filePath(s.picture));
        return std::nullopt;
    }
    return s;
}

void SignStore::remove(const QUuid& id) {
    // A copy, since the picture's name is still needed after the entry has left the list.
    const std::optional<Signature> gone = signature(id);
    if (!gone) return;
    signatures_.removeIf([&](const Signature& s) { return s.id == id; });
    // After a failed save the file on disk still lists the signature, so its picture must stay.
    if (!saveSignatures()) return;
    if (gone->kind == Signature::Kind::picture)
        if (const auto path = Files::inside(folder_, gone->picture, QStringLiteral("signing"))) QFile::remove(*path);
    emit changed();
}

QImage SignStore::picture(const Signature& signature) const {
    const auto path = Files::inside(folder_, signature.picture, QStringLiteral("signing"));
    return path ? QImage(*path) : QImage();
}

bool SignStore::record(const SignedCopy& copy) {
    log_.append(copy);
    if (!saveLog()) {
        log_.removeLast();
        return false;
    }
    emit changed();
    return true;
}

std::optional<SignedCopy> SignStore::find(const QString& sha256) const {
    // Entries read from disk hold the hash in lower case, and the comparison below is exact.
    const QString wanted = sha256.toLower();
    // record appends, so walking back from the end meets the latest match first.
    for (qsizetype i = log_.size() - 1; i >= 0; --i)
        if (log_[i].sha256 == wanted) return log_[i];
    return std::nullopt;
}

// later_ has to go along on each save, or the entries this version cannot use would be erased from
// the file.
bool SignStore::saveSignatures() {
    return save(QDir(folder_).filePath(kSignatures), "signatures", signatures_, signaturesWritable_, later_);
}

bool SignStore::saveLog() { return save(QDir(folder_).filePath(kLog), "log", log_, logWritable_); }
