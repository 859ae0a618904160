#include "correction/KeepStore.h"

#include <QFile>
#include <QFileInfo>
#include <memory>
#include <nlohmann/json.hpp>

#include "core/Files.h"
#include "core/Log.h"
#include "core/Paths.h"
#include "core/StoreQueue.h"
#include "text/UnicodeText.h"

namespace {
std::unique_ptr<KeepStore> sharedStore;
}

KeepStore& KeepStore::shared() {
    if (!sharedStore) sharedStore = std::make_unique<KeepStore>(Paths::file(QStringLiteral("kept.json")));
    return *sharedStore;
}

void KeepStore::resetForTests() { sharedStore.reset(); }

KeepStore::KeepStore(const QString& file) : file_(file) {
    const std::optional<QByteArray> data = Files::read(file_);
    const nlohmann::json json =
        data ? nlohmann::json::parse(data->begin(), data->end(), nullptr, false) : nlohmann::json();
    QMap<QString, int> loaded;
    bool good = data && json.is_object();
    if (good) {
        for (const auto& [name, value] : json.items()) {
            if (!value.is_number_integer() || value.get<long long>() < 0 || value.get<long long>() > INT_MAX) {
                good = false;
                break;
            }
            loaded.insert(QString::fromStdString(name), int(value.get<long long>()));
        }
    }
    if (good)
        pairs_ = loaded;
    else
        // Damaged or unopenable, it is set aside before anything is written there (nothing there: a
        // first run); when it cannot be, the words are kept in memory only.
        writable_ = StoreSaves::mayWriteOver(file_, QStringLiteral("kept words: starting empty, not saved this run"),
                                             StoreSaves::Folder::leave);
}

QString KeepStore::key(const QString& word, const QString& replacement) {
    return UnicodeText::lower(word) + QLatin1Char('|') + UnicodeText::lower(replacement);
}

void KeepStore::kept(const FixOffer& offer) {
    for (const QString& option : offer.options) {
        ++pairs_[key(offer.target, option)];
        ++pairs_[key(offer.heard, option)];
    }
    save();
    slog(QStringLiteral("kept a word: won't suggest those %1 for it again").arg(offer.options.size()));
    emit changed();
}

bool KeepStore::isKept(const QString& word, const QString& replacement) const {
    return pairs_.value(key(word, replacement), 0) > 0;
}

void KeepStore::reset() {
    pairs_.clear();
    // A damaged file holds nothing we could read; the user asked for none of it, so it goes too.
    QFile::remove(file_);
    writable_ = !QFileInfo::exists(file_);
    emit changed();
}

void KeepStore::save() {
    if (!writable_) return;
    nlohmann::json json = nlohmann::json::object();
    for (auto it = pairs_.cbegin(); it != pairs_.cend(); ++it) json[it.key().toStdString()] = it.value();
    // A failed write keeps the words in memory; the next keep writes again. Logged once until one works.
    const bool saved = Files::writeAtomic(file_, QByteArray::fromStdString(json.dump()));
    if (!saved && !saveFailing_) slog(QStringLiteral("kept words: couldn't save kept.json; keeping them in memory"));
    saveFailing_ = !saved;
}
