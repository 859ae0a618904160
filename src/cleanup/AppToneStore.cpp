#include "cleanup/AppToneStore.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/Log.h"
#include "core/Settings.h"

namespace {

const QString kKey = QStringLiteral("appTones");

std::optional<QList<AppTone>> decode(const QByteArray& data) {
    const nlohmann::json doc = nlohmann::json::parse(data.constBegin(), data.constEnd(), nullptr, false);
    if (doc.is_discarded() || !doc.is_array()) return std::nullopt;
    QList<AppTone> out;
    for (const nlohmann::json& entry : doc) {
        if (!entry.is_object()) return std::nullopt;
        QString fields[3];
        const char* keys[3] = {"bundleID", "name", "tones"};
        for (int i = 0; i < 3; ++i) {
            const auto it = entry.find(keys[i]);
            if (it == entry.end() || !it->is_string()) return std::nullopt;
            fields[i] = QString::fromStdString(it->get<std::string>());
        }
        out.append({fields[0], fields[1], fields[2]});
    }
    return out;
}

}  // namespace

AppToneStore& AppToneStore::shared() {
    static AppToneStore* store = new AppToneStore();  // lives until quit
    return *store;
}

AppToneStore::AppToneStore(QObject* parent) : QObject(parent) { load(); }

void AppToneStore::load() {
    const QVariant stored = Settings::shared().value(kKey);
    if (!stored.isValid()) return;
    std::optional<QList<AppTone>> decoded;
    if (stored.typeId() == QMetaType::QByteArray || stored.typeId() == QMetaType::QString)
        decoded = decode(stored.toByteArray());
    if (!decoded) {
        // Left as it is: the user's entries are not thrown away until they change one themselves.
        slog(QStringLiteral("app tones: stored list could not be read, kept until the next change"));
        return;
    }
    items_ = *decoded;
    save();
}

void AppToneStore::save() {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const AppTone& t : items_)
        list.push_back(
            {{"bundleID", t.bundleID.toStdString()}, {"name", t.name.toStdString()}, {"tones", t.tones.toStdString()}});
    try {
        Settings::shared().set(kKey, QString::fromStdString(list.dump()));
    } catch (const nlohmann::json::exception&) {
        Settings::shared().remove(kKey);
    }
}

void AppToneStore::setItems(const QList<AppTone>& items) {
    items_ = items;
    save();
    emit itemsChanged();
}

std::optional<AppTone> AppToneStore::tone(const std::optional<QString>& bundleID) const {
    if (!bundleID) return std::nullopt;
    for (const AppTone& t : items_)
        if (t.bundleID == *bundleID) return t;
    return std::nullopt;
}

void AppToneStore::set(const QString& bundleID, const QString& name, const QString& tones) {
    QList<AppTone> next = items_;
    auto it = std::find_if(next.begin(), next.end(), [&](const AppTone& t) { return t.bundleID == bundleID; });
    if (it != next.end())
        it->tones = tones;
    else
        next.append({bundleID, name, tones});
    setItems(next);
}

void AppToneStore::remove(const QString& bundleID) {
    QList<AppTone> next = items_;
    next.removeIf([&](const AppTone& t) { return t.bundleID == bundleID; });
    setItems(next);
}

ToneRewrite AppToneStore::rewrite(const std::optional<QString>& bundleID) const {
    if (const auto entry = tone(bundleID)) return {!entry->tones.isEmpty(), entry->tones};
    const Settings& s = Settings::shared();
    return {s.boolean(QStringLiteral("massageOn"), false),
            s.string(QStringLiteral("massageTone"), QStringLiteral("polite"))};
}
