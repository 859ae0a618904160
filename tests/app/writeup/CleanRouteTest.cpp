/*
 * Checks how CleanRoute picks the pass that writes up a text and what it falls back on when a pass
 * gives nothing. A Script plays the passes: each lambda notes its name in `calls` and wraps the
 * text it got, so a result such as G(text) shows which pass made it and from what. The table test
 * runs one route per row and compares the calls in order, the text, the onePass flag and the
 * sweeping notice. The other tests cover learned fixes, the engine label, word counting and a
 * stream groomer that was given no text.
 */
#include <gtest/gtest.h>

#include "app/writeup/CleanRoute.h"
#include "cleanup/CleanupRules.h"
#include "cleanup/StreamGroom.h"
#include "support/TestHome.h"

namespace {

// Passes that say what they were asked and answer as scripted.
struct Script {
    // Prefixes for the scripted answers of the one pass and of groom. Left empty, the pass reports
    // failure and the route has to move on to the next.
    std::optional<QString> swept;
    std::optional<QString> groomed;
    QString setting = QStringLiteral("auto");
    std::optional<LocalModel::Backend> backend = LocalModel::Backend::ollama;
    QStringList calls;

    // The lambdas hold `this` and read the fields when called, so the Script must outlive the
    // passes and stay where it is; a field changed later still takes effect.
    WriteUpPasses passes() {
        WriteUpPasses p;
        // Clean cannot fail here, so a chain that reaches it ends with its text.
        p.clean = [this](const QString& text, Style, const QStringList&) {
            calls << QStringLiteral("clean");
            return QStringLiteral("clean(") + text + ')';
        };
        p.groom = [this](const QString& text, Style, const QStringList&, bool fast) {
            // The flag becomes part of the noted call, since the route asks for a fast groom when
            // it starts there but for one without the flag after the one pass has failed.
            calls << (fast ? QStringLiteral("groom fast") : QStringLiteral("groom"));
            return groomed ? std::optional(*groomed + '(' + text + ')') : std::nullopt;
        };
        p.sweepAndMassage = [this](const QString& text, const QList<Tone>& tones, Style, const QStringList&) {
            calls << QStringLiteral("one pass ") + Tone::blendString(tones);
            return swept ? std::optional(*swept + '(' + text + ')') : std::nullopt;
        };
        p.engineSetting = [this] { return setting; };
        p.backend = [this] { return backend; };
        return p;
    }
};

// Eight words, enough not to be handled as a short text.
const QString longText = QStringLiteral("so we meet at ten and then go");

// One row: inputs, scripted answers, then what must come out. Rows are filled by position, so a
// new field has to go in at the same place in each of them.
struct Case {
    const char* name;
    QString mode;
    QString fixed;
    bool massage;
    QString tone;
    QString setting;
    std::optional<LocalModel::Backend> backend;
    std::optional<QString> swept;
    std::optional<QString> groomed;
    QStringList calls;
    QString cleaned;
    bool onePass;
};

TEST(CleanRouteTest, PicksOnePassAndFallsBackInOrder) {
    using B = LocalModel::Backend;
    const QString two = QStringLiteral("call mum");
    // Mode decides first: `off`, `punctuate` and the unknown `loud` reach no tone pass, though two
    // of them ask for one. In groom mode the one pass needs massage, a known tone word and a local
    // backend, and the apple setting rules it out; otherwise the fast groom starts. Two words
    // without a tone take no pass and just gain a capital and a full stop, but with a tone they go
    // to the one pass. Blank text has no words yet is not treated as short: it still goes to groom
    // and then clean.
    const Case cases[] = {
        {"off", "off", "um so we meet", true, "formal", "auto", B::ollama, "S", "G", {}, "So we meet", false},
        {"short, no tone", "groom", two, false, "", "auto", B::ollama, "S", "G", {}, "Call mum.", false},
        {"short with tone",
         "groom",
         two,
         true,
         "formal",
         "auto",
         B::ollama,
         "S",
         "G",
         {"one pass formal"},
         "S(call mum)",
         true},
        {"one pass",
         "groom",
         longText,
         true,
         "formal,polite",
         "auto",
         B::ollama,
         "S",
         "G",
         {"one pass formal,polite"},
         "S(" + longText + ")",
         true},
        {"one pass fails",
         "groom",
         longText,
         true,
         "formal",
         "auto",
         B::builtIn,
         std::nullopt,
         "G",
         {"one pass formal", "groom"},
         "G(" + longText + ")",
         false},
        {"one pass and groom fail",
         "groom",
         longText,
         true,
         "formal",
         "auto",
         B::builtIn,
         std::nullopt,
         std::nullopt,
         {"one pass formal", "groom", "clean"},
         "clean(" + longText + ")",
         false},
        {"on-device setting",
         "groom",
         longText,
         true,
         "formal",
         "apple",
         B::ollama,
         "S",
         "G",
         {"groom fast"},
         "G(" + longText + ")",
         false},
        {"no local engine",
         "groom",
         longText,
         true,
         "formal",
         "auto",
         std::nullopt,
         "S",
         std::nullopt,
         {"groom fast", "clean"},
         "clean(" + longText + ")",
         false},
        {"no known tone word",
         "groom",
         longText,
         true,
         "shouty",
         "auto",
         B::ollama,
         "S",
         "G",
         {"groom fast"},
         "G(" + longText + ")",
         false},
        {"groom",
         "groom",
         longText,
         false,
         "",
         "auto",
         B::ollama,
         "S",
         "G",
         {"groom fast"},
         "G(" + longText + ")",
         false},
        {"punctuate",
         "punctuate",
         longText,
         true,
         "formal",
         "auto",
         B::ollama,
         "S",
         "G",
         {"clean"},
         "clean(" + longText + ")",
         false},
        {"unknown mode",
         "loud",
         longText,
         false,
         "",
         "auto",
         B::ollama,
         "S",
         "G",
         {"clean"},
         "clean(" + longText + ")",
         false},
        {"no words",
         "groom",
         "  ",
         false,
         "",
         "auto",
         B::ollama,
         "S",
         std::nullopt,
         {"groom fast", "clean"},
         "clean(  )",
         false},
    };
    for (const Case& c : cases) {
        // A fresh Script per row, because `calls` keeps growing over a Script's life.
        Script script{c.swept, c.groomed, c.setting, c.backend, {}};
        int sweeping = 0;
        CleanRoute::Inputs in{c.fixed,      c.fixed, c.mode, c.massage,          c.tone,
                              Style::email, nullptr, {},     [&] { ++sweeping; }};
        const CleanRoute::Result result = CleanRoute::run(in, script.passes(), [](const QString& t) { return t; });
        EXPECT_EQ(script.calls, c.calls) << c.name;
        EXPECT_EQ(result.cleaned, c.cleaned) << c.name;
        EXPECT_EQ(result.onePass, c.onePass) << c.name;
        // One notice is due whenever the one pass is tried, even if it then fails and onePass is
        // false. For a row without calls, value(0) gives an empty string instead of reading past
        // the end, so zero is expected.
        EXPECT_EQ(sweeping, c.calls.value(0).startsWith(QLatin1String("one pass")) ? 1 : 0) << c.name;
    }
}

TEST(CleanRouteTest, LearnedFixesApplyToEveryResult) {
    Script script;
    CleanRoute::Inputs in{longText, longText, QStringLiteral("punctuate"), false, {}, Style::plain, nullptr, {}, {}};
    // Upper-casing also reaches the word `clean` that the pass added, so the fixes must run on the
    // pass's result. Fixing just the input would leave that word in lower case.
    const auto result = CleanRoute::run(in, script.passes(), [](const QString& t) { return t.toUpper(); });
    EXPECT_EQ(result.cleaned, QStringLiteral("CLEAN(") + longText.toUpper() + ')');
}

TEST(CleanRouteTest, EngineLabel) {
    Script script;
    // The label names the backend, except that the apple setting or a missing backend gives
    // on-device, even where the setting asks for ollama.
    const std::tuple<QString, std::optional<LocalModel::Backend>, QString> cases[] = {
        {"apple", LocalModel::Backend::ollama, "on-device"},
        {"auto", LocalModel::Backend::ollama, "ollama"},
        {"auto", LocalModel::Backend::builtIn, "builtIn"},
        {"ollama", std::nullopt, "on-device"},
    };
    for (const auto& [setting, backend, label] : cases) {
        script.setting = setting;
        script.backend = backend;
        EXPECT_EQ(CleanRoute::engineLabel(script.passes()), label) << setting.toStdString();
    }
}

TEST(CleanRouteTest, WordsAreCountedBetweenWhiteSpace) {
    EXPECT_EQ(CleanRoute::wordCount(QString()), 0);
    EXPECT_EQ(CleanRoute::wordCount(QStringLiteral(" \t\n")), 0);
    // Two blanks in a row make no empty word, and a no-break space or a line break parts words
    // just as a blank does.
    EXPECT_EQ(CleanRoute::wordCount(QStringLiteral("one  two\u00a0three\nfour")), 4);
}

}  // namespace

namespace {

TEST(CleanRouteTest, AStreamGroomerThatTidiedNothingGivesWayToTheFastGroomThenTheCleanPass) {
    Script script;
    script.groomed.reset();
    // Nothing is fed to this groomer, so it has no tidied text to hand over and the route must go
    // on as if it were not there.
    auto groomer = std::make_shared<StreamGroom>(Style::plain, QStringList{});
    CleanRoute::Inputs in{longText, longText, QStringLiteral("groom"), false, {}, Style::plain, groomer, {}, {}};
    const auto result = CleanRoute::run(in, script.passes(), [](const QString& t) { return t; });
    EXPECT_EQ(script.calls, (QStringList{"groom fast", "clean"}));
    EXPECT_EQ(result.cleaned, QStringLiteral("clean(") + longText + ')');
}

}  // namespace
