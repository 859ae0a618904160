/*
 * Turns a written word into the speech model's phones in two steps. pronounce refuses text that is
 * not a plain word, then has espeak-ng spell its sound as phoneme names while holding the
 * process-wide lock. toModelPhones works on those names without the lock, strips the stress marks
 * and looks each name up in two fixed tables. One unknown name gives up the whole word, so a
 * caller gets a full pronunciation or none.
 */
#include "linux/speech/EspeakPhonemes.h"

#include <espeak-ng/speak_lib.h>

#include <QHash>
#include <mutex>

#include "core/Log.h"

namespace {

// espeak's US English phoneme names and the model's phones for them. The vowels of the second table
// carry an r of their own, which the r written after them already gives.
const QHash<QString, QStringList>& phones() {
    // Lookup is case-sensitive: "t" is T, "T" is TH. An empty list marks a name that is known but
    // adds no phone. A name missing from both tables makes toModelPhones fail, so silent marks
    // have to stay listed.
    static const QHash<QString, QStringList> table = {
        // consonants
        {"p", {"P"}}, {"b", {"B"}}, {"t", {"T"}}, {"d", {"D"}}, {"k", {"K"}}, {"g", {"G"}}, {"f", {"F"}},
        {"v", {"V"}}, {"T", {"TH"}}, {"D", {"DH"}}, {"s", {"S"}}, {"z", {"Z"}}, {"S", {"SH"}}, {"Z", {"ZH"}},
        {"h", {"HH"}}, {"m", {"M"}}, {"n", {"N"}}, {"N", {"NG"}}, {"l", {"L"}}, {"l#", {"L"}}, {"r", {"R"}},
        {"j", {"Y"}}, {"w", {"W"}}, {"tS", {"CH"}}, {"dZ", {"JH"}},
        {"x", {"K"}},   // as in Bach: the model has no velar fricative
        {"?", {"T"}},   // the glottal stop of "button"
        {"t#", {"T"}},  // the flap of "butter"
        {"t2", {"T"}}, {"d#", {"D"}},
        // syllabic consonants
        {"n-", {"AH", "N"}}, {"m-", {"AH", "M"}}, {"l-", {"AH", "L"}}, {"@L", {"AH", "L"}},
        {"r-", {}},  // only ever after an r-coloured vowel
        // vowels
        {"a", {"AE"}}, {"aa", {"AE"}}, {"a#", {"AH"}}, {"A:", {"AA"}}, {"A~", {"AA"}}, {"0", {"AA"}},
        {"O", {"AO"}}, {"O:", {"AO"}}, {"O2", {"AO"}}, {"V", {"AH"}}, {"@", {"AH"}}, {"@2", {"AH"}},
        {"@5", {"AH"}}, {"@-", {"AH"}}, {"3", {"ER"}}, {"3:", {"ER"}}, {"E", {"EH"}}, {"e", {"EH"}},
        {"I", {"IH"}}, {"I2", {"IH"}}, {"I#", {"IH"}}, {"i", {"IY"}}, {"i:", {"IY"}}, {"U", {"UH"}},
        {"u:", {"UW"}}, {"u", {"UW"}}, {"o", {"OW"}}, {"eI", {"EY"}}, {"aI", {"AY"}}, {"OI", {"OY"}},
        {"aU", {"AW"}}, {"oU", {"OW"}}, {"i@", {"IY", "AH"}}, {"aI@", {"AY", "AH"}}, {"aU@", {"AW", "ER"}},
        // marks between syllables and pauses
        {";", {}}, {"_", {}},
    };
    return table;
}

const QHash<QString, QStringList>& rColoured() {
    // Each entry must end in the phone that carries the r, because toModelPhones removes the last
    // phone when an r is written next.
    static const QHash<QString, QStringList> table = {
        {"e@", {"EH", "R"}}, {"A@", {"AA", "R"}}, {"O@", {"AO", "R"}}, {"o@", {"AO", "R"}},
        {"i@3", {"IH", "R"}}, {"U@", {"UH", "R"}}, {"aI3", {"AY", "ER"}},
    };
    return table;
}

// Strips leading marks only, so "'u:" becomes "u:". A name made of marks alone comes back empty,
// and toModelPhones drops it.
QString withoutStress(const QString& name) {
    qsizetype from = 0;
    while (from < name.size() && QStringLiteral("',%=").contains(name.at(from))) ++from;
    return name.mid(from);
}

// Accented Latin letters pass too. The first and last characters must be letters: "o'clock"
// passes, "'tis" does not, nor does anything with a digit or a blank.
bool sayable(const QString& word) {
    if (word.isEmpty() || word.size() > 40) return false;
    for (qsizetype i = 0; i < word.size(); ++i) {
        const QChar c = word.at(i);
        if (c.isLetter() && c.script() == QChar::Script_Latin) continue;
        const bool inner = i > 0 && i + 1 < word.size();
        if (inner && (c == QLatin1Char('\'') || c == QChar(0x2019) || c == QLatin1Char('-'))) continue;
        return false;
    }
    return true;
}

std::mutex& espeakLock() {
    static std::mutex lock;
    return lock;
}

// Called holding the lock.
bool espeakReady() {
    // Runs once per process and keeps its result, so a failed load is logged once and not tried
    // again. espeak_Initialize returns the sample rate, hence the test for more than 0; without
    // the DONT_EXIT flag espeak would end the process when its data is missing.
    static const bool ready = [] {
        const bool ok = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT) > 0 &&
                        espeak_SetVoiceByName("en-us") == EE_OK;
        if (!ok)
            slog(QStringLiteral("speech: espeak-ng could not be loaded; words the speech model lacks stay unknown"));
        return ok;
    }();
    return ready;
}

}  // namespace

namespace EspeakPhonemes {

std::optional<QStringList> toModelPhones(const QString& espeakNames) {
    QStringList names;
    for (const QString& raw : espeakNames.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString name = withoutStress(raw);
        if (!name.isEmpty()) names << name;
    }
    QStringList out;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const auto plain = phones().constFind(names[i]);
        if (plain != phones().constEnd()) {
            out << *plain;
            continue;
        }
        const auto coloured = rColoured().constFind(names[i]);
        if (coloured == rColoured().constEnd()) return std::nullopt;
        // "A@" alone gives AA R. In "A@ r" the vowel gives up its R and the r after it supplies
        // one, so the result is AA R and not AA R R.
        const bool rFollows = i + 1 < names.size() && (names[i + 1] == QLatin1String("r") ||
                                                       names[i + 1] == QLatin1String("r-"));
        QStringList vowel = *coloured;
        if (rFollows) vowel.removeLast();
        out << vowel;
    }
    // Names that are all silent marks leave nothing to say, which counts as no pronunciation
    // rather than an empty one.
    if (out.isEmpty()) return std::nullopt;
    return out;
}

std::optional<QStringList> pronounce(const QString& word) {
    if (!sayable(word)) return std::nullopt;
    const QByteArray text = word.toUtf8();
    QString names;
    {
        // Held over the whole loop: espeak moves through the text clause by clause with shared
        // state, and each clause it returns lies in its own buffer until copied into names.
        std::lock_guard<std::mutex> hold(espeakLock());
        if (!espeakReady()) return std::nullopt;
        const void* at = text.constData();
        // One clause at a time until the text is used up; the names come a blank apart.
        while (at) {
            // espeak moves `at` past the clause and sets it to null at the end of the text, which
            // ends the loop. The blank shifted into bits 8 and up is the separator between names.
            const char* clause = espeak_TextToPhonemes(&at, espeakCHARS_UTF8, int(' ') << 8);
            if (clause) names += QString::fromUtf8(clause) + QLatin1Char(' ');
        }
    }
    return toModelPhones(names);
}

}  // namespace EspeakPhonemes
