#include <gtest/gtest.h>

#include <QStringList>

#include "Golden.h"
#include "cleanup/Style.h"
#include "cleanup/Tone.h"

namespace {

QString raws(const QList<Tone>& tones) { return Tone::blendString(tones); }

}  // namespace

TEST(ToneTest, CasesDialsAndLabelsInDeclarationOrder) {
    QStringList all;
    for (Tone t : Tone::allCases()) all << t.rawValue() + "/" + t.label() + "/" + t.dial().rawValue();
    EXPECT_EQ(all.join(' ').toStdString(),
              "formal/Formal/Register casual/Casual/Register polite/Polite/Warmth friendly/Friendly/Warmth "
              "generous/Generous/Warmth complimentary/Complimentary/Warmth direct/Direct/Shape "
              "concise/Concise/Shape flourish/Flourish/Shape");
    QStringList rows;
    for (Tone::Dial d : Tone::Dial::allCases()) rows << d.rawValue() + ":" + raws(d.tones());
    EXPECT_EQ(rows.join(' ').toStdString(),
              "Register:formal,casual Warmth:polite,friendly,generous,complimentary Shape:direct,concise,flourish");
}

TEST(ToneTest, RawValuesMatchExactly) {
    EXPECT_EQ(Tone::fromRaw("concise"), Tone(Tone::concise));
    for (const char* bad : {"", "Formal", " polite", "polite ", "loud"}) EXPECT_FALSE(Tone::fromRaw(bad)) << bad;
    EXPECT_EQ(Tone::Dial::fromRaw("Warmth"), Tone::Dial(Tone::Dial::warmth));
    EXPECT_FALSE(Tone::Dial::fromRaw("warmth"));
    EXPECT_EQ(Style::fromRaw("code"), Style(Style::code));
    EXPECT_FALSE(Style::fromRaw("Code"));
}

TEST(ToneTest, BlendsParseToOneToneAPerDialInDialOrder) {
    struct Case {
        const char* stored;
        const char* parsed;
    };
    for (const Case& c : {
             Case{"", ""},
             Case{",,,", ""},
             Case{"loud,quiet", ""},
             Case{"concise,formal,polite", "formal,polite,concise"},
             Case{"casual,formal", "casual"},
             Case{"formal, polite", "formal"},
             Case{"Formal", ""},
             Case{"flourish,,friendly,generous,direct", "friendly,flourish"},
             Case{"polite,casual,flourish,loud", "casual,polite,flourish"},
         })
        EXPECT_EQ(raws(Tone::blend(c.stored)).toStdString(), c.parsed) << c.stored;
}

TEST(ToneTest, TogglingAChipGivesANormalisedBlend) {
    struct Case {
        Tone tone;
        const char* stored;
        const char* after;
    };
    for (const Case& c : {
             Case{Tone::polite, "formal,friendly", "formal,polite"},
             Case{Tone::formal, "formal,polite", "polite"},
             Case{Tone::polite, "polite", ""},
             Case{Tone::concise, "", "concise"},
             Case{Tone::formal, "concise", "formal,concise"},
             Case{Tone::direct, "polite,casual,flourish,loud", "casual,polite,direct"},
             Case{Tone::casual, "concise,polite,formal", "casual,polite,concise"},
             Case{Tone::generous, "generous,generous", ""},
         })
        EXPECT_EQ(Tone::toggle(c.tone, c.stored).toStdString(), c.after)
            << c.stored << " +" << c.tone.rawValue().toStdString();
}

TEST(ToneTest, BlendLabels) {
    EXPECT_EQ(Tone::label("formal,polite,concise"), "Formal + Polite + Concise");
    EXPECT_EQ(Tone::label("flourish,casual"), "Casual + Flourish");
    for (const char* empty : {"", ",", "nothing"}) EXPECT_EQ(Tone::label(empty), "Polite") << empty;
}

TEST(ToneTest, ExampleLinesShareTheFixedOpening) {
    const QString opening = "Example: \"Hey, the report's late again. Send it today please.\" -> \"";
    EXPECT_EQ(opening.size(), 67);
    EXPECT_EQ(Tone(Tone::direct).example(), opening + "The report is late again. Send it today.\"");
    for (Tone t : Tone::allCases()) {
        EXPECT_TRUE(t.example().startsWith(opening)) << t.rawValue().toStdString();
        EXPECT_TRUE(t.example().endsWith('"'));
    }
}

// Every rule and example line, word for word: a drift in what the model is shown is caught here.
TEST(ToneTest, RulesAndExamplesMatchTheGoldenCopy) {
    QString all;
    for (Tone t : Tone::allCases()) all += t.rawValue() + "\n" + t.rule() + "\n" + t.example() + "\n\n";
    expectGolden("tones.txt", all);
}
