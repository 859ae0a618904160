#include "core/WordStore.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/Files.h"
#include "core/Log.h"
#include "core/Paths.h"
#include "text/Characters.h"
#include "text/StopWords.h"
#include "platform/SpellChecker.h"

using nlohmann::json;

namespace {

// Common real words that are never swapped for another real word, however long.
const QSet<QString>& commonWords() {
    static const QSet<QString> words = [] {
        const QStringList list =
            QStringLiteral(
                "about after again always around because before being better bring build check could doing email "
                "every first going great guess happy having leave little looking maybe might money never other "
                "people place please point really right should small something sorry start still thank thanks "
                "their there these thing things think those three today trying under until using wanted where "
                "which while would write wrote years message change guide given gives giving")
                .split(QLatin1Char(' '));
        return QSet<QString>(list.begin(), list.end());
    }();
    return words;
}

icu::UnicodeString unicode(const QString& text) {
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

icu::UnicodeString folded(const QString& text) { return unicode(text).foldCase(); }

// `literal` as a pattern that matches exactly its characters.
QString escapePattern(const QString& literal) {
    QString out;
    out.reserve(literal.size() * 2);
    for (const QChar c : literal) {
        if (c.unicode() < 0x80 && !c.isLetterOrNumber()) out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

bool isPunctuationAt(const QString& text, qsizetype index, qsizetype& width, bool fromEnd) {
    char32_t code = text.at(index).unicode();
    width = 1;
    if (fromEnd && text.at(index).isLowSurrogate() && index > 0 && text.at(index - 1).isHighSurrogate()) {
        code = QChar::surrogateToUcs4(text.at(index - 1), text.at(index));
        width = 2;
    } else if (!fromEnd && text.at(index).isHighSurrogate() && index + 1 < text.size() &&
               text.at(index + 1).isLowSurrogate()) {
        code = QChar::surrogateToUcs4(text.at(index), text.at(index + 1));
        width = 2;
    }
    return QChar::isPunct(code);
}

QString trimPunctuation(const QString& token) {
    qsizetype start = 0, end = token.size(), width = 0;
    while (start < end && isPunctuationAt(token, start, width, false)) start += width;
    while (end > start && isPunctuationAt(token, end - 1, width, true)) end -= width;
    return token.mid(start, end - start);
}

QStringList tokens(const QString& text) {
    QStringList out;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool blank = i == text.size() || text.at(i).isSpace();
        if (blank && start >= 0) {
            out << text.mid(start, i - start);
            start = -1;
        } else if (!blank && start < 0) {
            start = i;
        }
    }
    return out;
}

QString spellLanguage() {
    return SpellChecker::shared().languages().contains(QStringLiteral("en_AU")) ? QStringLiteral("en_AU")
                                                                                : QStringLiteral("en");
}

bool realWord(const QString& text, const QString& language) {
    if (text.contains(QLatin1Char(' '))) return false;
    return SpellChecker::shared().noMisspelling(text.toLower(), language);
}

}  // namespace

// The learned list with its fixes made ready: heard forms sorted longest first, each with its folded
// text (to skip forms that cannot occur) and its pattern, compiled on first need.
struct WordStore::Plan {
    struct Form {
        QString literal;
        icu::UnicodeString foldedLiteral;
        mutable std::once_flag compiled;
        mutable std::unique_ptr<icu::RegexPattern> pattern;

        explicit Form(QString text) : literal(std::move(text)), foldedLiteral(folded(literal)) {}
        const icu::RegexPattern* get() const {
            std::call_once(compiled, [this] {
                const QString source = QStringLiteral("(?<![\\p{L}\\p{N}])") + escapePattern(literal) +
                                       QStringLiteral("(?![\\p{L}\\p{N}])");
                UErrorCode status = U_ZERO_ERROR;
                UParseError where;
                pattern.reset(icu::RegexPattern::compile(unicode(source), UREGEX_CASE_INSENSITIVE, where, status));
                if (U_FAILURE(status)) pattern.reset();
            });
            return pattern.get();
        }
        // Replaces every match in `text` by `replacement`, inserted as written. True when anything changed.
        bool replaceIn(QString& text, const QString& replacement) const {
            const icu::RegexPattern* compiledPattern = get();
            if (!compiledPattern) return false;
            const icu::UnicodeString input = unicode(text);
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<icu::RegexMatcher> matcher(compiledPattern->matcher(input, status));
            if (U_FAILURE(status)) return false;
            QString out;
            int32_t copied = 0;
            bool any = false;
            while (matcher->find(status) && U_SUCCESS(status)) {
                const int32_t start = matcher->start(status), end = matcher->end(status);
                if (U_FAILURE(status)) break;
                out += QStringView(text).mid(copied, start - copied);
                out += replacement;
                copied = end;
                any = true;
            }
            if (!any) return false;
            out += QStringView(text).mid(copied);
            text = std::move(out);
            return true;
        }
    };
    struct Entry {
        QString word;
        std::vector<std::unique_ptr<Form>> heard;  // longest first; empty forms left out
        std::unique_ptr<Form> self;
    };

    QList<Word> words;
    std::vector<Entry> entries;

    explicit Plan(QList<Word> list) : words(std::move(list)) {
        entries.reserve(size_t(words.size()));
        for (const Word& w : std::as_const(words)) {
            Entry entry;
            entry.word = w.word;
            std::vector<std::pair<int, QString>> forms;
            for (const QString& h : w.heardAs)
                if (!h.isEmpty()) forms.emplace_back(Characters::count(h), h);
            std::stable_sort(forms.begin(), forms.end(),
                             [](const auto& a, const auto& b) { return a.first > b.first; });
            for (auto& form : forms) entry.heard.push_back(std::make_unique<Form>(std::move(form.second)));
            if (!w.word.isEmpty()) entry.self = std::make_unique<Form>(w.word);
            entries.push_back(std::move(entry));
        }
    }
};

WordStore& WordStore::shared() {
    static WordStore* store = new WordStore(Paths::words());  // lives until exit
    return *store;
}

WordStore::WordStore(QString path) : path_(std::move(path)) { load(); }

WordStore::~WordStore() = default;

const QList<Word>& WordStore::seed() {
    static const QList<Word> words = {
        {QStringLiteral("Parlune"), {QStringLiteral("par loon"), QStringLiteral("par lune"), QStringLiteral("parlay")}},
        {QStringLiteral("GitHub"), {QStringLiteral("git hub")}},
        {QStringLiteral("Wi-Fi"), {QStringLiteral("why fi"), QStringLiteral("wi fi")}},
    };
    return words;
}

std::shared_ptr<const WordStore::Plan> WordStore::plan() const {
    QMutexLocker lock(&mutex_);
    return plan_;
}

void WordStore::replace(QList<Word> words) {
    auto next = std::make_shared<const Plan>(std::move(words));
    QMutexLocker lock(&mutex_);
    plan_ = std::move(next);
}

QList<Word> WordStore::words() const { return plan()->words; }

QStringList WordStore::vocabulary() const {
    QStringList out;
    for (const Word& w : plan()->words) out << w.word;
    out += practising();
    return out;
}

namespace {
std::atomic<WordStore::PractisingWords> practisingSource{nullptr};
}

void WordStore::setPractising(PractisingWords source) { practisingSource.store(source); }

QStringList WordStore::practising() {
    const PractisingWords source = practisingSource.load();
    return source ? source() : QStringList();
}

void WordStore::load() {
    const auto bytes = Files::read(path_);
    std::optional<QList<Word>> decoded = bytes ? decode(*bytes) : std::nullopt;
    if (!decoded) {
        if (!Paths::setAside(path_)) {
            // Keep the user's file as it is; the starter list lives in memory only this run.
            writable_ = false;
            slog(QStringLiteral("words: Your words will not be saved this run"));
        }
        replace(seed());
        save();
        return;
    }
    const qsizetype before = decoded->size();
    decoded->removeIf([](const Word& w) { return StopWords::stop().contains(w.word.toLower()); });
    const qsizetype removed = before - decoded->size();
    replace(std::move(*decoded));
    if (removed > 0) {
        save();
        slog(QStringLiteral("removed %1 everyday word(s) from Your words").arg(removed));
    }
}

void WordStore::save() {
    if (!writable_) return;
    Files::writeAtomic(path_, encode(plan()->words));  // a failed write is ignored; the old file stays
}

QByteArray WordStore::encode(const QList<Word>& words) {
    json list = json::array();
    for (const Word& w : words) {
        json heard = json::array();
        for (const QString& h : w.heardAs) heard.push_back(h.toStdString());
        list.push_back(json{{"heardAs", std::move(heard)}, {"word", w.word.toStdString()}});
    }
    const std::string text = list.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
    return QByteArray(text.data(), qsizetype(text.size()));
}

std::optional<QList<Word>> WordStore::decode(const QByteArray& bytes) {
    const json document = json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (document.is_discarded() || !document.is_array()) return std::nullopt;
    QList<Word> words;
    for (const json& object : document) {
        if (!object.is_object()) return std::nullopt;
        const auto word = object.find("word");
        const auto heard = object.find("heardAs");
        if (word == object.end() || !word->is_string() || heard == object.end() || !heard->is_array())
            return std::nullopt;
        Word w;
        w.word = QString::fromStdString(word->get<std::string>());
        for (const json& h : *heard) {
            if (!h.is_string()) return std::nullopt;
            w.heardAs << QString::fromStdString(h.get<std::string>());
        }
        words << std::move(w);
    }
    return words;
}

QString WordStore::applyFixes(const QString& text) const {
    const auto current = plan();
    if (current->entries.empty()) return text;
    QString out = text;
    icu::UnicodeString foldedText = folded(out);
    for (const Plan::Entry& entry : current->entries) {
        auto attempt = [&](const Plan::Form& form, bool checkSwap) {
            // A form whose folded text does not occur cannot match; most forms are skipped here.
            if (foldedText.indexOf(form.foldedLiteral) < 0) return;
            if (checkSwap && unsafeSwap(form.literal, entry.word)) return;
            if (form.replaceIn(out, entry.word)) foldedText = folded(out);
        };
        for (const auto& form : entry.heard) attempt(*form, true);
        if (entry.self) attempt(*entry.self, false);
    }
    return out;
}

bool WordStore::unsafeSwap(const QString& heard, const QString& word) {
    const QString form = heard.toLower().trimmed();
    if (form.contains(QLatin1Char(' '))) return false;
    if (StopWords::stop().contains(form)) return true;
    const QString language = spellLanguage();
    if (realWord(form, language) && realWord(word, language)) {
        if (Characters::count(form) > 4) return commonWords().contains(form);
        return true;
    }
    return false;
}

bool WordStore::teach(const QString& word, const std::optional<QString>& heardAs) {
    const QString spelling = word.trimmed();
    if (spelling.isEmpty()) return false;
    if (StopWords::stop().contains(spelling.toLower())) return false;
    const QString heard = heardAs ? heardAs->trimmed().toLower() : QString();
    if (!heard.isEmpty() && unsafeSwap(heard, spelling)) {
        slog(
            QStringLiteral("not learning a fix: the heard word is an everyday word, so it would change it every time"));
        return false;
    }
    QList<Word> list = plan()->words;
    auto known = std::find_if(list.begin(), list.end(),
                              [&](const Word& w) { return w.word.compare(spelling, Qt::CaseInsensitive) == 0; });
    if (known != list.end()) {
        if (!heard.isEmpty() && heard != spelling.toLower() && !known->heardAs.contains(heard)) known->heardAs << heard;
    } else {
        Word fresh{spelling, {}};
        if (!heard.isEmpty() && heard != spelling.toLower()) fresh.heardAs << heard;
        list << fresh;
    }
    replace(std::move(list));
    save();
    return true;
}

std::optional<LearnedFix> WordStore::learn(const QString& from, const QString& corrected) {
    const QStringList a = tokens(from), b = tokens(corrected);
    auto same = [](const QString& x, const QString& y) {
        return trimPunctuation(x).toLower() == trimPunctuation(y).toLower();
    };
    const qsizetype shorter = std::min(a.size(), b.size());
    qsizetype prefix = 0;
    while (prefix < shorter && same(a[prefix], b[prefix])) ++prefix;
    qsizetype suffix = 0;
    while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
           same(a[a.size() - 1 - suffix], b[b.size() - 1 - suffix]))
        ++suffix;
    auto phrase = [&](const QStringList& list) {
        QStringList parts;
        for (qsizetype i = prefix; i < list.size() - suffix; ++i) parts << trimPunctuation(list[i]);
        return parts;
    };
    const QStringList heard = phrase(a), right = phrase(b);
    if (heard.isEmpty() || right.isEmpty() || heard.size() > 4 || right.size() > 4) return std::nullopt;
    const LearnedFix fix{right.join(QLatin1Char(' ')), heard.join(QLatin1Char(' '))};
    if (fix.word.compare(fix.heardAs, Qt::CaseInsensitive) == 0) return std::nullopt;
    teach(fix.word, fix.heardAs);
    return fix;
}

void WordStore::remove(const QString& word) {
    QList<Word> list = plan()->words;
    list.removeIf([&](const Word& w) { return w.word == word; });
    replace(std::move(list));
    save();
}
