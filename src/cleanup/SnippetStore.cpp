#include "cleanup/SnippetStore.h"

#include <QFileInfo>
#include <algorithm>
#include <nlohmann/json.hpp>

#include "cleanup/CleanupRules.h"
#include "core/Files.h"
#include "core/Log.h"
#include "core/Paths.h"
#include "text/Characters.h"
#include "text/IcuRegex.h"
#include "text/UnicodeText.h"

namespace {

std::string utf8(const QString& s) { return s.toStdString(); }

// `text` as a pattern that matches itself: every ASCII character that is not a letter or digit is
// escaped (ICU treats a backslash before any of them as the character itself).
QString literalPattern(const QString& text) {
    QString out;
    out.reserve(text.size() * 2);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool plain = u > 0x7f || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
        if (!plain) out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QString trimSpacesAndTabs(const QString& s) {
    qsizetype a = 0, b = s.size();
    while (a < b && (s[a] == u' ' || s[a] == u'\t')) ++a;
    while (b > a && (s[b - 1] == u' ' || s[b - 1] == u'\t')) --b;
    return s.mid(a, b - a);
}

}  // namespace

namespace SnippetFile {

QByteArray encode(const QList<Snippet>& snippets) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Snippet& s : snippets)
        list.push_back({{"id", utf8(Uuid::text(s.id))}, {"trigger", utf8(s.trigger)}, {"text", utf8(s.text)}});
    return QByteArray::fromStdString(list.dump(2)) + '\n';
}

std::optional<QList<Snippet>> decode(const QByteArray& bytes) {
    const nlohmann::json doc = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (doc.is_discarded() || !doc.is_array()) return std::nullopt;
    QList<Snippet> out;
    for (const nlohmann::json& entry : doc) {
        if (!entry.is_object()) return std::nullopt;
        const auto id = entry.find("id"), trigger = entry.find("trigger"), text = entry.find("text");
        if (id == entry.end() || trigger == entry.end() || text == entry.end()) return std::nullopt;
        if (!id->is_string() || !trigger->is_string() || !text->is_string()) return std::nullopt;
        const auto uuid = Uuid::parse(QString::fromStdString(id->get<std::string>()));
        if (!uuid) return std::nullopt;
        out.append({*uuid, QString::fromStdString(trigger->get<std::string>()),
                    QString::fromStdString(text->get<std::string>())});
    }
    return out;
}

}  // namespace SnippetFile

SnippetStore& SnippetStore::shared() {
    static SnippetStore* store = new SnippetStore(Paths::file(QStringLiteral("shortcuts.json")));  // until quit
    return *store;
}

SnippetStore::SnippetStore(QString path, QObject* parent) : QObject(parent), path_(std::move(path)) { load(); }

void SnippetStore::load() {
    QMutexLocker lock(&mutex_);
    const QFileInfo info(path_);
    if (!info.exists()) return;
    const auto bytes = Files::read(path_);
    const auto decoded = bytes ? SnippetFile::decode(*bytes) : std::nullopt;
    if (!decoded) {
        damaged_ = true;
        return;
    }
    items_ = *decoded;
    saveLocked();  // rewritten in the current form
}

QList<Snippet> SnippetStore::items() const {
    QMutexLocker lock(&mutex_);
    return items_;
}

void SnippetStore::setItems(const QList<Snippet>& items) {
    {
        QMutexLocker lock(&mutex_);
        items_ = items;
        if (!testing_) saveLocked();
    }
    emit itemsChanged();
}

bool SnippetStore::testing() const {
    QMutexLocker lock(&mutex_);
    return testing_;
}

void SnippetStore::setTesting(bool on) {
    QMutexLocker lock(&mutex_);
    testing_ = on;
}

void SnippetStore::save() {
    QMutexLocker lock(&mutex_);
    saveLocked();
}

void SnippetStore::saveLocked() {
    if (damaged_) {
        // The user's old shortcuts may still be recoverable by hand: keep that file, never write over it.
        if (!Paths::setAside(path_)) return;
        damaged_ = false;
    }
    Files::writeAtomic(path_, SnippetFile::encode(items_));
}

QString SnippetStore::norm(const QString& text) {
    static const IcuRegex other(QStringLiteral("[^\\p{L}\\p{N} ]"));
    static const IcuRegex space(QStringLiteral("\\s+"));
    const QString kept = other.replaceAll(UnicodeText::lower(text), QString());
    return trimSpacesAndTabs(space.replaceAll(kept, QStringLiteral(" ")));
}

std::optional<Snippet> SnippetStore::whole(const QString& text) const {
    QString phrase = norm(Cleaner::basic(text));
    for (const char* lead : {"insert ", "paste ", "type ", "add "}) {
        const QString word = QString::fromLatin1(lead);
        if (phrase.startsWith(word)) phrase.remove(0, word.size());
    }
    if (phrase.isEmpty()) return std::nullopt;  // nothing said: no shortcut, even one of punctuation only
    QMutexLocker lock(&mutex_);
    for (const Snippet& s : items_)
        if (!s.trigger.isEmpty() && norm(s.trigger) == phrase) return s;
    return std::nullopt;
}

QString SnippetStore::expand(const QString& text) const {
    QList<Snippet> order = items();
    std::stable_sort(order.begin(), order.end(), [](const Snippet& a, const Snippet& b) {
        return Characters::count(a.trigger) > Characters::count(b.trigger);
    });
    QString out = text;
    for (const Snippet& s : order) {
        if (s.trigger.split(u' ', Qt::SkipEmptyParts).size() < 2) continue;  // single words: whole only
        const IcuRegex pattern(QStringLiteral("(?i)(?<![\\p{L}\\p{N}])") + literalPattern(s.trigger) +
                               QStringLiteral("(?![\\p{L}\\p{N}])"));
        if (pattern.isValid()) out = pattern.replaceAll(out, s.text);
    }
    return out;
}
