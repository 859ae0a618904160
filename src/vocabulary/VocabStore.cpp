/*
 * Keeps the practised words, ideas and suggestions in memory and mirrors them to a JSON file.
 * Edits go through change(), which runs them on the application's thread under the mutex, writes
 * the file and then emits changed(); readers on any thread take a copy through data(). Use counts
 * are not stored: they are worked out on demand from the analysis or from captures, and hits() and
 * highlighted() hand that work to WordUses. Loading happens once, in the constructor, and its
 * outcome decides whether this store may save.
 */
#include "vocabulary/VocabStore.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QThread>
#include <QTimeZone>
#include <algorithm>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/CaptureStore.h"
#include "core/Clock.h"
#include "core/Files.h"
#include "core/Log.h"
#include "core/Paths.h"
#include "core/SharedSlot.h"
#include "core/StoreQueue.h"
#include "core/WordStore.h"
#include "text/Characters.h"
#include "vocabulary/VocabAnalysis.h"
#include "vocabulary/WordUses.h"

using json = nlohmann::json;
using ordered = nlohmann::ordered_json;

namespace {

// Dates in the file are seconds since the start of 2001, UTC.
const QDateTime& epoch() {
    static const QDateTime e(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return e;
}

std::string utf8(const QString& s) { return s.toStdString(); }
QString text(const json& j) { return QString::fromStdString(j.get<std::string>()); }

bool hasString(const json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string();
}

// Without an application object there is no event loop to post to, so the calling thread counts as
// the loop's and change() runs its edit at once.
bool onLoopThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

}  // namespace

VocabStore& VocabStore::shared() {
    return SharedSlot<VocabStore>::of().get([] {
        auto* s = new VocabStore(Paths::file(QStringLiteral("vocabulary.json")));  // lives until exit
        if (QCoreApplication* app = QCoreApplication::instance()) s->moveToThread(app->thread());
        // The learned words and the prompts, below this store, read the practised words through it.
        WordStore::setPractising([] { return VocabStore::shared().practising(); });
        return s;
    });
}

void VocabStore::resetForTests() { SharedSlot<VocabStore>::of().renew(); }

VocabStore::VocabStore(QString path) : path_(std::move(path)) { load(); }

// Returns a copy, so callers loop over it without holding the lock. Qt's containers share their
// data until one side is written, which keeps the copy cheap.
VocabStore::Saved VocabStore::data() const {
    QMutexLocker lock(&mutex_);
    return data_;
}

void VocabStore::learn(const QString& word, const QString& meaning, const QString& example) {
    const QString trimmed = word.trimmed();
    if (trimmed.isEmpty()) return;
    // Holds its own copy of the word because it travels inside the posted edit and may run after
    // learn() has returned.
    auto listed = [trimmed](const Saved& saved) {
        for (const LearnWord& w : saved.learning)
            if (w.word.toLower() == trimmed.toLower()) return true;
        return false;
    };
    // change() saves and emits even when an edit does nothing, so a word already listed is turned
    // away before it gets there.
    if (listed(data())) return;
    change([=](Saved& saved) {
        // Asked from another thread, the word may have been added meanwhile: check again here.
        if (listed(saved)) return;
        // Dated when the edit runs, not when learn() was called.
        saved.learning.append({trimmed, meaning, example, Clock::shared().now()});
    });
}

void VocabStore::forget(const QString& word) {
    change([word](Saved& saved) { saved.learning.removeIf([&](const LearnWord& w) { return w.word == word; }); });
}

void VocabStore::setIdeas(const QString& weak, const QStringList& stronger) {
    change([weak, stronger](Saved& saved) { saved.ideas.insert(weak, stronger); });
}

void VocabStore::setSuggestions(const QList<TopicWord>& words, const QString& week) {
    // Both fields change in one edit, so no reader sees new words with the old week.
    change([words, week](Saved& saved) {
        saved.suggestions = words;
        saved.suggestedWeek = week;
    });
}

QStringList VocabStore::practising() const {
    // The counts come from the texts of the analysis's last refresh, so a word drops out of this
    // list only after a refresh has seen its third use.
    QStringList out;
    for (const LearnWord& w : data().learning)
        if (VocabAnalysis::shared().uses(w) < kOwnAfter) out << w.word;
    return out;
}

QRegularExpression VocabStore::pattern(const QString& word) {
    // Not word characters on either side: the same as \b where the word ends in a letter, and still a
    // match for words that end in a sign, such as C++. A combining mark belongs to the letter before it.
    // Both sides are matched composed, so either spelling of an accented letter finds the other.
    return QRegularExpression(
        QStringLiteral("(?<![\\w\\p{M}])") + QRegularExpression::escape(Characters::composed(word)) +
            QStringLiteral("(?![\\w\\p{M}])"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
}

int VocabStore::count(const QRegularExpression& pattern, const QString& text) {
    if (!pattern.isValid()) return 0;
    int n = 0;
    // The text is composed as pattern() composed the word; without that, an e followed by a
    // combining accent would not match the single accented letter.
    for (auto it = pattern.globalMatch(Characters::composed(text)); it.hasNext(); it.next()) ++n;
    return n;
}

int VocabStore::count(const QString& word, const QString& text) { return count(pattern(word), text); }

QList<WordHit> VocabStore::hits(const QString& text, const QDateTime& time, const QList<Capture>& captures) const {
    return WordUses(data().learning, captures).hits(text, time);
}

QList<WordHit> VocabStore::hits(const QString& text, const QDateTime& time) const {
    return hits(text, time, CaptureStore::shared().captures());
}

QList<WordMark> VocabStore::highlighted(const QString& text, const QDateTime& time,
                                        const QList<Capture>& captures) const {
    return WordUses(data().learning, captures).highlighted(text, time);
}

QList<WordMark> VocabStore::highlighted(const QString& text, const QDateTime& time) const {
    return highlighted(text, time, CaptureStore::shared().captures());
}

QList<WordMark> VocabStore::marks(const QString& text, const QList<WordHit>& hits) {
    // Which hit marks each UTF-16 unit, the later hit winning; then one mark per run of the same hit.
    std::vector<int> owner(size_t(text.size()), -1);
    // With the hits art then party on the text "art party", art first claims units 0-2 and 5-7,
    // then party claims 4-8, leaving one mark of length 3 at 0 and one of length 5 at 4. In the
    // reverse order art would cut party into pieces at 4, 5 and 8.
    for (int h = 0; h < int(hits.size()); ++h) {
        const QString& word = hits[h].word;
        // indexOf() finds an empty word at the position it starts from, and the step below would
        // be 0, so the loop would never end.
        if (word.isEmpty()) continue;
        for (qsizetype at = text.indexOf(word, 0, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(word, at + word.size(), Qt::CaseInsensitive))
            std::fill_n(owner.begin() + at, word.size(), h);
    }
    QList<WordMark> out;
    for (qsizetype i = 0; i < text.size();) {
        // A run is cut where the owner changes, not where an occurrence ends, so ha in haha gives
        // one mark of length 4. Runs owned by -1 are unmarked text.
        const int h = owner[size_t(i)];
        qsizetype end = i + 1;
        while (end < text.size() && owner[size_t(end)] == h) ++end;
        if (h >= 0) out.append({i, end - i, hits[h].nth});
        i = end;
    }
    return out;
}

std::array<float, 3> VocabStore::markColour(int nth) {
    if (nth == 1) return {0.7f, 1.0f, 0.15f};
    if (nth == 2) return {0.25f, 0.9f, 1.0f};
    return {1.0f, 0.8f, 0.15f};
}

QString VocabStore::ordinal(int n) {
    switch (n) {
        case 1:
            return QStringLiteral("1st use");
        case 2:
            return QStringLiteral("2nd use");
        case 3:
            return QStringLiteral("3rd use \u00b7 it's yours!");
        default:
            return QString::number(n) + QStringLiteral("th use");
    }
}

// From another thread the call only queues the edit and returns, so the caller can't count on
// seeing it in data() straight away. The queued call comes back in here on the application's
// thread and takes the direct path.
void VocabStore::change(std::function<void(Saved&)> edit) {
    if (!onLoopThread()) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [this, edit = std::move(edit)] { change(edit); }, Qt::QueuedConnection);
        return;
    }
    {
        // The edit runs with the mutex held and so must not call data(). The lock ends with this
        // block because save() calls data() and QMutex is not recursive; slots run by changed()
        // can read the store for the same reason.
        QMutexLocker lock(&mutex_);
        edit(data_);
    }
    save();
    emit changed();
}

void VocabStore::load() {
    const auto bytes = Files::read(path_);
    std::optional<Saved> decoded = bytes ? decode(*bytes) : std::nullopt;
    if (!decoded) {
        // Never write over a file the user may still want back, damaged or unopenable; with no file yet
        // this clears the way for the first save.
        writable_ = StoreSaves::mayWriteOver(
            path_, QStringLiteral("vocabulary: the word list will not be saved this run"), StoreSaves::Folder::leave);
        return;
    }
    QMutexLocker lock(&mutex_);
    data_ = std::move(*decoded);
}

void VocabStore::save() {
    if (!writable_) return;
    // A failed write keeps the list in memory; the next change writes again. Logged once until one works.
    const bool saved = Files::writeAtomic(path_, encode(data()));
    if (!saved && !saveFailing_) slog(QStringLiteral("vocabulary: couldn't save the word list; keeping it in memory"));
    saveFailing_ = !saved;
}

QByteArray VocabStore::encode(const Saved& saved) {
    ordered learning = ordered::array();
    for (const LearnWord& w : saved.learning)
        learning.push_back(ordered{{"word", utf8(w.word)},
                                   {"meaning", utf8(w.meaning)},
                                   {"example", utf8(w.example)},
                                   {"added", double(epoch().msecsTo(w.added)) / 1000.0}});
    ordered ideas = ordered::object();
    for (auto it = saved.ideas.begin(); it != saved.ideas.end(); ++it) {
        ordered list = ordered::array();
        for (const QString& s : it.value()) list.push_back(utf8(s));
        ideas[utf8(it.key())] = std::move(list);
    }
    ordered suggestions = ordered::array();
    for (const TopicWord& t : saved.suggestions)
        suggestions.push_back(
            ordered{{"word", utf8(t.word)}, {"meaning", utf8(t.meaning)}, {"example", utf8(t.example)}});
    const ordered document{{"learning", std::move(learning)},
                           {"ideas", std::move(ideas)},
                           {"suggestions", std::move(suggestions)},
                           {"suggestedWeek", utf8(saved.suggestedWeek)}};
    // Written compactly. A string that isn't valid UTF-8 gets replacement characters; the default
    // handler would throw instead.
    const std::string out = document.dump(-1, ' ', false, json::error_handler_t::replace);
    return QByteArray(out.data(), qsizetype(out.size()));
}

// All or nothing: a single missing or mistyped field rejects the whole document, so load() never
// takes over a partial list that a later save would write over the full one. Unknown keys are
// ignored and are gone after the next save.
std::optional<VocabStore::Saved> VocabStore::decode(const QByteArray& bytes) {
    const json doc = json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    const auto learning = doc.find("learning");
    const auto ideas = doc.find("ideas");
    const auto suggestions = doc.find("suggestions");
    if (learning == doc.end() || !learning->is_array() || ideas == doc.end() || !ideas->is_object() ||
        suggestions == doc.end() || !suggestions->is_array() || !hasString(doc, "suggestedWeek"))
        return std::nullopt;
    Saved saved;
    for (const json& w : *learning) {
        if (!w.is_object() || !hasString(w, "word") || !hasString(w, "meaning") || !hasString(w, "example"))
            return std::nullopt;
        const auto added = w.find("added");
        if (added == w.end() || !added->is_number()) return std::nullopt;
        const double seconds = added->get<double>();
        if (!std::isfinite(seconds)) return std::nullopt;
        // Rounds rather than truncates, because a fraction such as .001 has no exact double and
        // the product can fall just under the whole millisecond. A stored 1.5 becomes 1500 ms
        // after the epoch.
        saved.learning.append({text(w["word"]), text(w["meaning"]), text(w["example"]),
                               epoch().addMSecs(qint64(std::llround(seconds * 1000.0)))});
    }
    for (auto it = ideas->begin(); it != ideas->end(); ++it) {
        if (!it->is_array()) return std::nullopt;
        QStringList list;
        for (const json& s : *it) {
            if (!s.is_string()) return std::nullopt;
            list << text(s);
        }
        saved.ideas.insert(QString::fromStdString(it.key()), list);
    }
    for (const json& t : *suggestions) {
        if (!t.is_object() || !hasString(t, "word") || !hasString(t, "meaning") || !hasString(t, "example"))
            return std::nullopt;
        saved.suggestions.append({text(t["word"]), text(t["meaning"]), text(t["example"])});
    }
    saved.suggestedWeek = text(doc["suggestedWeek"]);
    return saved;
}
