// espeak-ng's phoneme names mapped to the US English speech model's phones, and real words through
// the installed phonemizer.
#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <cstring>

#include "linux/speech/EspeakPhonemes.h"
#include "linux/speech/PocketSphinxService.h"

namespace {

QStringList phones(const char* text) { return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts); }

// The phone names of the installed model's binary model definition: after the format description,
// aligned to four bytes, ten counts (the first the number of phones), then the names, each ending in a
// zero.
QSet<QString> modelPhones() {
    QFile file(PocketSphinxService::defaultModelDir() + QStringLiteral("/en-us/mdef"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    const QByteArray end("END FILE FORMAT DESCRIPTION\n");
    qsizetype at = bytes.indexOf(end);
    if (at < 0) return {};
    at += end.size();
    while (at % 4 != 0) ++at;
    if (at + 40 > bytes.size()) return {};
    qint32 count = 0;
    std::memcpy(&count, bytes.constData() + at, 4);
    if (count <= 0 || count > 100) return {};
    at += 40;
    QSet<QString> out;
    for (qint32 i = 0; i < count && at < bytes.size(); ++i) {
        const QByteArray name(bytes.constData() + at);
        out.insert(QString::fromLatin1(name));
        at += name.size() + 1;
    }
    return out;
}

TEST(EspeakPhonemes, NamesMapToTheModelsPhones) {
    struct Case {
        const char* espeak;
        const char* model;  // nullptr: no pronunciation
    };
    const Case cases[] = {
        {"0 k 'O2 N k w oU", "AA K AO NG K W OW"},           // stress marks go
        {"s k w 'e@", "S K W EH R"},                        // a vowel with its own r
        {"s 'e@ r @", "S EH R AH"},                         // ... and one written after it
        {"a# d m 'aI3 r 3", "AH D M AY R ER"},              //
        {"a# k w 'aI3 d", "AH K W AY ER D"},                //
        {"'a d m 3 r- @L t# i", "AE D M ER AH L T IY"},     // a linking r, a syllabic l and a flap
        {"b 'V ? n-", "B AH T AH N"},                       // a glottal stop and a syllabic n
        {"k j 'u: b 3 n ,i: t s", "K Y UW B ER N IY T S"},  // secondary stress
        {"a# b r ,i: v I2 ; 'eI S @ n", "AH B R IY V IH EY SH AH N"},
        {"'a l b A: x", "AE L B AA K"},
        {"dZ 'V dZ tS '3: tS T D Z S", "JH AH JH CH ER CH TH DH ZH SH"},
        {"p 'Q", nullptr},  // a name the table lacks
        {"", nullptr},
        {"' ,", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.espeak);
        const std::optional<QStringList> got = EspeakPhonemes::toModelPhones(QString::fromLatin1(c.espeak));
        if (!c.model) {
            EXPECT_FALSE(got) << got->join(' ').toStdString();
            continue;
        }
        ASSERT_TRUE(got);
        EXPECT_EQ(got->join(' '), QString::fromLatin1(c.model));
    }
}

TEST(EspeakPhonemes, WordsArePronouncedInTheInstalledModelsPhones) {
    const QSet<QString> known = modelPhones();
    ASSERT_GE(known.size(), 40) << "the model's phone list could not be read";
    // Words the model's own dictionary spells the same way espeak says them.
    struct Case {
        const char* word;
        const char* model;
    };
    const Case same[] = {{"sing", "S IH NG"},        {"church", "CH ER CH"}, {"father", "F AA DH ER"},
                         {"measure", "M EH ZH ER"},  {"judge", "JH AH JH"},  {"thought", "TH AO T"},
                         {"square", "S K W EH R"},   {"Sarah", "S EH R AH"}, {"Acme", "AE K M IY"}};
    for (const Case& c : same) {
        SCOPED_TRACE(c.word);
        const std::optional<QStringList> got = EspeakPhonemes::pronounce(QString::fromLatin1(c.word));
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, phones(c.model));
    }
    // Names the dictionary lacks: every phone is one the model has.
    for (const char* word : {"Okonkwo", "Siobhan", "Nguyen", "Xochitl", "Kubernetes", "O'Brien", "Smith-Jones",
                             "Llewellyn", "Rapprochement", "Zürich"}) {
        SCOPED_TRACE(word);
        const std::optional<QStringList> got = EspeakPhonemes::pronounce(QString::fromUtf8(word));
        ASSERT_TRUE(got);
        EXPECT_GE(got->size(), 3);
        for (const QString& phone : *got) EXPECT_TRUE(known.contains(phone)) << phone.toStdString();
    }
    // Only written words are said.
    for (const char* other : {"", "R2D2", "two words", "-dash", "dash-", "東京", "a;b"}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(EspeakPhonemes::pronounce(QString::fromUtf8(other)));
    }
}

}  // namespace
