// What goes to the speech server and what is read back, and where the voice-activity check finds speech.
#include <gtest/gtest.h>

#include <QtEndian>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>

#include "linux/speech/VoiceActivity.h"
#include "linux/speech/WhisperClient.h"
#include "linux/speech/WhisperServer.h"
#include "support/AnswerMutations.h"

using namespace WhisperClient;

namespace {

// Sample count is the seconds times 16000 with the fraction cut off, so 0.5 s gives 8000 samples.
// The wave is a 220 Hz sine that starts at phase zero on each call, with `amplitude` as its peak.
std::vector<float> tone(double seconds, float amplitude = 0.3f) {
    std::vector<float> out(std::size_t(seconds * 16000));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = amplitude * float(std::sin(2 * M_PI * 220 * double(i) / 16000));
    return out;
}

// A quiet stretch is the same sine at a very low peak. At the default level of 0 every sample is
// zero, which is digital silence; a room's faint noise needs a level such as 0.0005.
std::vector<float> quiet(double seconds, float level = 0) { return tone(seconds, level); }

}  // namespace

// The size is a 44-byte header plus two bytes for each of the five samples. The numbers in the
// header are read as little-endian at fixed offsets, so an extra chunk before the data would break
// these checks.
TEST(WhisperClient, WavIsSixteenKilohertzMonoPcmWithClampedSamples) {
    const float samples[] = {0.0f, 1.0f, -1.0f, 2.0f, -0.5f};
    const QByteArray file = wav(samples, 5);
    ASSERT_EQ(file.size(), 44 + 10);
    EXPECT_EQ(file.left(4), "RIFF");
    EXPECT_EQ(file.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(qFromLittleEndian<quint16>(file.constData() + 22), 1);  // channels
    EXPECT_EQ(qFromLittleEndian<quint32>(file.constData() + 24), 16000u);
    EXPECT_EQ(qFromLittleEndian<quint16>(file.constData() + 34), 16);  // bits
    EXPECT_EQ(qFromLittleEndian<quint32>(file.constData() + 40), 10u);
    // Samples are scaled by 32767, not 32768, so -1.0 becomes -32767. The 2.0 is clamped to full
    // scale instead of wrapping round, and -0.5 gives -16383.5, which must round to -16384; plain
    // truncation would give -16383.
    const qint16 expected[] = {0, 32767, -32767, 32767, -16384};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(qFromLittleEndian<qint16>(file.constData() + 44 + 2 * i), expected[i]) << i;
}

TEST(WhisperClient, TheFormsBoundaryNeverOccursInTheAudio) {
    const QByteArray audio(64 * 1024, 'x');
    const Form f = form(audio, QStringLiteral("Alice, Bob"));
    // Takes everything after the nine characters of "boundary=", so the boundary has to be the
    // last parameter and stand without quotes. The same bytes are then looked for in the body's
    // closing delimiter, which ties the header to the body.
    const QByteArray boundary = f.contentType.mid(f.contentType.indexOf("boundary=") + 9);
    ASSERT_FALSE(boundary.isEmpty());
    EXPECT_FALSE(audio.contains(boundary));
    EXPECT_TRUE(f.body.endsWith("--" + boundary + "--\r\n"));
    EXPECT_TRUE(f.body.contains("name=\"prompt\"\r\n\r\nAlice, Bob\r\n"));
}

TEST(WhisperClient, PromptKeepsTheFirstWordsWholeWithinTheLimit) {
    EXPECT_EQ(prompt({}), QString());
    // The blank entry is dropped, and "alice" counts as a repeat of "Alice" because case is
    // ignored; the first spelling stays. Names are joined with a comma and a space, and a
    // preceding phrase follows them after a full stop.
    EXPECT_EQ(prompt({QStringLiteral("Alice"), QStringLiteral(" "), QStringLiteral("alice"), QStringLiteral("Zoë Ng")}),
              QStringLiteral("Alice, Zoë Ng"));
    EXPECT_EQ(prompt({QStringLiteral("Alice")}, QStringLiteral("we met at noon")),
              QStringLiteral("Alice. we met at noon"));
    EXPECT_EQ(prompt({}, QStringLiteral("we met")), QStringLiteral("we met"));

    QStringList many;
    for (int i = 0; i < 400; ++i) many << QStringLiteral("Word%1").arg(i);
    // 400 words are more than the limit holds, so the words take the room and the phrase gets
    // none. Were it still appended, the last piece of the split would be a word with the phrase
    // attached, and the comparison with the first entries of `many` would fail.
    const QString cut = prompt(many, QStringLiteral("and the phrase before"));
    const QStringList kept = cut.split(QStringLiteral(", "));
    ASSERT_GT(kept.size(), 10);
    ASSERT_LT(kept.size(), many.size());
    EXPECT_EQ(kept, many.mid(0, kept.size()));  // the first ones, in order, each whole
    int tokens = 0;
    // The extra one per word pays for its separator, so the budget covers the joined text and not
    // just the bare words.
    for (const QString& word : kept) tokens += tokensOf(word) + 1;
    EXPECT_LE(tokens, promptTokens);
}

// An empty `text` and a missing one mean different things: an empty string is an answer that was
// accepted but holds no words, while nullopt means parse() must refuse the body and give an error.
struct ParseCase {
    const char* name;
    const char* body;
    std::optional<QString> text;  // none: refused
    QList<Word> words;
    bool silence;
};

// GoogleTest finds this overload by the argument's type and uses it when it prints a parameter.
// Without it the struct would be shown as raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class WhisperReplies : public ::testing::TestWithParam<ParseCase> {};

TEST_P(WhisperReplies, AreReadAsJsonWithTheirTokensMadeIntoWords) {
    const ParseCase& c = GetParam();
    QString error;
    const std::optional<Reply> reply = parse(QByteArray(c.body), error);
    // Compares only whether each side has a value. Past this line both are present or both absent,
    // so after the early return for a refused body it is valid to dereference either.
    ASSERT_EQ(bool(reply), bool(c.text)) << qPrintable(error);
    if (!reply) {
        EXPECT_FALSE(error.isEmpty());
        return;
    }
    EXPECT_EQ(reply->text, *c.text);
    // Has to stop the test on a mismatch, because the loop below indexes both lists by the
    // expected length.
    ASSERT_EQ(reply->words.size(), c.words.size());
    for (qsizetype i = 0; i < c.words.size(); ++i) {
        EXPECT_EQ(reply->words[i].text, c.words[i].text);
        EXPECT_DOUBLE_EQ(reply->words[i].probability, c.words[i].probability);
    }
    EXPECT_EQ(reply->silence, c.silence);
}

// A token that begins with a space starts a new word, others are glued on, and the word takes its
// lowest token probability: " Hel" 0.9, "lo" 0.8 and "," 0.99 become "Hello," at 0.8. Without
// token details the text is split at spaces and each word gets 1. Case names become part of the
// test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    WhisperClient, WhisperReplies,
    ::testing::Values(
        ParseCase{
            "Tokens",
            R"({"text":" Hello, Alise.\n","segments":[{"text":" Hello, Alise.","no_speech_prob":0.01,"avg_logprob":-0.2,
                      "words":[{"word":" Hel","probability":0.9},{"word":"lo","probability":0.8},{"word":",","probability":0.99},
                               {"word":" Al","probability":0.7},{"word":"ise","probability":0.2},{"word":".","probability":0.95}]}]})",
            QStringLiteral("Hello, Alise."),
            {{QStringLiteral("Hello,"), 0.8}, {QStringLiteral("Alise."), 0.2}},
            false},
        ParseCase{"TwoSegments",
                  R"({"text":" One.\n Two.\n","segments":[{"text":" One.","words":[{"word":" One.","probability":0.9}]},
                                                         {"text":" Two.","words":[{"word":" Two.","probability":0.6}]}]})",
                  QStringLiteral("One. Two."),
                  {{QStringLiteral("One."), 0.9}, {QStringLiteral("Two."), 0.6}},
                  false},
        ParseCase{"PlainJson",
                  R"({"text":" plain words\n"})",
                  QStringLiteral("plain words"),
                  {{QStringLiteral("plain"), 1}, {QStringLiteral("words"), 1}},
                  false},
        ParseCase{"SegmentWithoutTokens",
                  R"({"text":" hi\n","segments":[{"text":" hi"}]})",
                  QStringLiteral("hi"),
                  {{QStringLiteral("hi"), 1}},
                  false},
        ParseCase{"ShorterThanATenthOfASecond", R"({"text":"","segments":[]})", QString(), {}, false},
        ParseCase{"Silence",
                  R"({"text":" you\n","segments":[{"text":" you","no_speech_prob":0.9,"avg_logprob":-1.4,
                      "words":[{"word":" you","probability":0.3}]}]})",
                  QString(),
                  {},
                  true},
        // The transcript may hold any characters: it is parsed, never scanned.
        ParseCase{"OddText",
                  R"({"text":" \":[\n","segments":[{"words":[{"word":" \":[","probability":0.9}]}]})",
                  QStringLiteral("\":["),
                  {{QStringLiteral("\":["), 0.9}},
                  false},
        ParseCase{"ErrorWithStatus200", R"({"error":"failed to read audio data"})", std::nullopt, {}, false},
        ParseCase{"NotJson", "<html>File Not Found</html>", std::nullopt, {}, false},
        ParseCase{"Empty", "", std::nullopt, {}, false}, ParseCase{"AnArray", R"(["text"])", std::nullopt, {}, false},
        ParseCase{"TextNotAString", R"({"text":42})", std::nullopt, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// An answer as the real servers give it.
const char* const verboseAnswer = R"({"task":"transcribe","language":"english","duration":1.5,"text":" Hello there.\n",
    "segments":[{"id":0,"text":" Hello there.","start":0.0,"end":1.5,"tokens":[1000,1001],
                 "words":[{"word":" Hello","start":0.0,"end":0.6,"t_dtw":-1,"probability":0.9},
                          {"word":" there.","start":0.6,"end":1.5,"t_dtw":-1,"probability":0.8}],
                 "temperature":0.0,"avg_logprob":-0.25,"no_speech_prob":0.01}]})";

// A field that carries no words: whatever it holds, the words stay.
bool carriesNoWords(const std::string& field) {
    static const std::set<std::string> figures{
        "id",   "start",    "end",      "t_dtw",       "probability",    "temperature",
        "task", "language", "duration", "avg_logprob", "no_speech_prob", "tokens"};
    // `field` is a path with slashes, and its last part is the key. With no slash, rfind gives
    // npos, and adding one wraps to 0, so the whole string is used.
    const std::string last = field.substr(field.rfind('/') + 1);
    // An element inside the token list ends in its index, not in a known key, so it is recognised
    // by the "/tokens/" in its path.
    return figures.count(last) || field.find("/tokens/") != std::string::npos;
}

// Each mutant is a changed copy of the good answer. An assertion that fails inside the lambda
// leaves only that call, so the remaining mutants are still tried.
TEST(WhisperClient, NoOddAnswerThrowsAndAnOddFigureKeepsTheWords) {
    int figures = 0;
    AnswerMutations::forEach(nlohmann::json::parse(verboseAnswer), [&](const AnswerMutations::Mutant& m) {
        SCOPED_TRACE(m.what);
        QString error;
        std::optional<Reply> reply;
        ASSERT_NO_THROW(reply = parse(m.body, error));
        if (!reply) {
            EXPECT_FALSE(error.isEmpty());
            EXPECT_LE(error.size(), 400);
        }
        // NaN is not JSON, and 1e309 is beyond the range of a double, so either may make the whole
        // body unreadable. They must still not throw, but they are not required to keep the words.
        if (carriesNoWords(m.field) && m.kind != "NaN" && m.kind != "1e309") {
            ++figures;
            ASSERT_TRUE(reply) << qPrintable(error);
            EXPECT_EQ(reply->text, QStringLiteral("Hello there."));
            EXPECT_FALSE(reply->silence);
        }
        // A body that was cut short has to be refused as a whole, not read as far as it goes.
        if (m.kind == "cut") {
            EXPECT_FALSE(reply);
        }
    });
    // Guards against a hollow pass: if the mutated paths no longer matched the key names above,
    // the checks on kept words would be skipped without notice.
    EXPECT_GT(figures, 50);
}

TEST(WhisperClient, AnUnknownChanceOfNoSpeechIsNotSilence) {
    struct Case {
        const char* noSpeech;
        const char* logProb;
        bool silence;
    };
    // Silence needs both figures as real numbers, with the chance of no speech a possible
    // probability. Thus 0.9 with -1.5 is silence, but null, an object, the string "0.9" or the
    // impossible 17 leaves the answer as speech.
    for (const Case& c : {Case{"0.9", "-1.5", true}, Case{"null", "-1.5", false}, Case{"0.9", "null", false},
                          Case{"\"0.9\"", "-1.5", false}, Case{"0.9", "{}", false}, Case{"17", "-1.5", false}}) {
        SCOPED_TRACE(std::string(c.noSpeech) + " " + c.logProb);
        // The two values are pasted in as raw JSON text, which lets a case supply null, an object
        // or a quoted number. The word's own probability is null in each case.
        const QByteArray body = QByteArray(R"({"text":" you\n","segments":[{"text":" you","no_speech_prob":)") +
                                c.noSpeech + R"(,"avg_logprob":)" + c.logProb +
                                R"(,"words":[{"word":" you","probability":null}]}]})";
        QString error;
        const std::optional<Reply> reply = parse(body, error);
        ASSERT_TRUE(reply) << qPrintable(error);
        EXPECT_EQ(reply->silence, c.silence);
        EXPECT_EQ(reply->text, c.silence ? QString() : QStringLiteral("you"));
        if (!c.silence) {
            EXPECT_EQ(reply->words.value(0).probability, 1);  // unknown: not doubtful
        }
    }
}

TEST(WhisperClient, AnErrorOfAnyShapeIsReadWithoutThrowing) {
    // The error value here is null, then a nested object, then a string with bytes that are not
    // valid UTF-8. Each must still yield a message with the usual beginning.
    for (const char* body : {R"({"error":null})", R"({"error":{"a":[1,2]}})", "{\"error\":\"\xff\xfe bad bytes\"}"}) {
        QString error;
        EXPECT_FALSE(parse(QByteArray(body), error)) << body;
        EXPECT_TRUE(error.startsWith(QStringLiteral("the speech server"))) << qPrintable(error);
    }
    QString error;
    // Ten mebibytes of error text: the message has to be shortened to at most 400 characters, not
    // passed on whole.
    EXPECT_FALSE(parse(QByteArray(R"({"error":")") + QByteArray(10 << 20, 'x') + "\"}", error));
    EXPECT_LE(error.size(), 400);
}

TEST(WhisperServer, OnlyAnOkStatusInTheHealthAnswerSaysReady) {
    const nlohmann::json good = {{"status", "ok"}};
    EXPECT_TRUE(WhisperServer::saysReady(QByteArray::fromStdString(good.dump())));
    // The good answer has a single field, so every mutant is expected to spoil it. A mutation that
    // left the status intact, such as an added field, would need an exception here.
    AnswerMutations::forEach(good, [](const AnswerMutations::Mutant& m) {
        bool ready = true;
        ASSERT_NO_THROW(ready = WhisperServer::saysReady(m.body)) << m.what;
        EXPECT_FALSE(ready) << m.what;
    });
    EXPECT_FALSE(WhisperServer::saysReady(AnswerMutations::deepJson()));
}

TEST(WhisperClient, EveryRequestSaysTheLanguageIsFixed) {
    const Form f = form(QByteArray("RIFF"), QStringLiteral("words"));
    // Matches the part's name, the blank line and the value together, so a field that is present
    // with another value fails too.
    EXPECT_TRUE(f.body.contains("name=\"language\"\r\n\r\nen\r\n"));
    EXPECT_TRUE(f.body.contains("name=\"no_language_probabilities\"\r\n\r\ntrue\r\n"));
}

TEST(WhisperClient, ADoubtfulWordIsOfferedTheContextualWordItResembles) {
    Reply reply;
    reply.words = {{QStringLiteral("Send"), 0.9},   {QStringLiteral("it"), 0.4},     {QStringLiteral("to"), 0.9},
                   {QStringLiteral("Alise,"), 0.2}, {QStringLiteral("Marcus"), 0.3}, {QStringLiteral("today."), 0.45}};
    reply.text = QStringLiteral("Send it to Alise, Marcus today.");
    const QStringList words{QStringLiteral("Alice"), QStringLiteral("Markus Brandt"), QStringLiteral("Tuesday")};
    // Each alternative changes one word and leaves the rest as heard. "Alise," becomes "Alice,"
    // with its comma kept, and "Marcus" is matched against the single word "Markus" out of "Markus
    // Brandt". "it" and "today." get no offer, although "Tuesday" is in the list. The limit of 1
    // below keeps the first alternative.
    EXPECT_EQ(alternatives(reply, words, 5), (QStringList{QStringLiteral("Send it to Alice, Marcus today."),
                                                          QStringLiteral("Send it to Alise, Markus today.")}));
    EXPECT_EQ(alternatives(reply, words, 1), QStringList{QStringLiteral("Send it to Alice, Marcus today.")});
    EXPECT_TRUE(alternatives(reply, {}, 5).isEmpty());
    // A sure word is never replaced, however close a contextual word is.
    reply.words[3].probability = 0.9;
    // "it" and "today." keep their low probabilities, so the empty result also shows that doubt
    // alone, with no similar contextual word, offers nothing.
    reply.words[4].probability = 0.9;
    EXPECT_TRUE(alternatives(reply, words, 5).isEmpty());
}

TEST(VoiceActivityTest, FindsSpeechAndItsEndAfterAPause) {
    VoiceActivity voice;
    const std::vector<float> silence = quiet(1.0, 0.0005f);  // a quiet room
    voice.push(silence.data(), silence.size());
    EXPECT_FALSE(voice.inSpeech());
    EXPECT_FALSE(voice.heard());

    const std::vector<float> speech = tone(0.5);
    // A frame is 20 ms, 320 samples at this rate, so three of them are 960 samples. The push after
    // the check continues from there with the other 7040, so the detector hears one unbroken half
    // second.
    voice.push(speech.data(), 3 * VoiceActivity::frame);
    EXPECT_TRUE(voice.inSpeech());  // 60 ms in
    voice.push(speech.data() + 3 * VoiceActivity::frame, speech.size() - 3 * VoiceActivity::frame);
    const std::vector<float> pause = quiet(0.5, 0.0005f);
    voice.push(pause.data(), pause.size());
    EXPECT_TRUE(voice.inSpeech());                       // half a second is not yet a pause
    // The pause of 0.5 s was 25 frames; five more make 30, or 0.6 s, and that ends the speech.
    // `heard` stays true after the end and is cleared only by the restart below.
    voice.push(pause.data(), 5 * VoiceActivity::frame);  // 0.6 s
    EXPECT_FALSE(voice.inSpeech());
    EXPECT_TRUE(voice.heard());
    voice.restart();
    EXPECT_FALSE(voice.heard());
}

TEST(VoiceActivityTest, ASteadyBackgroundOrAClickIsNoSpeech) {
    // A hum is taken for speech at first, and learnt as the background within seconds.
    VoiceActivity hum;
    const std::vector<float> steady = tone(8.0, 0.05f);
    hum.push(steady.data(), steady.size());
    // Restart forgets that speech was heard but must keep the learnt background. If it dropped
    // that too, the hum would be taken for speech again in the next two seconds.
    hum.restart();
    // A quarter of the eight seconds is 2 s. The tone ran for 1760 whole cycles, so starting again
    // at its first sample continues the wave without a jump that could pass for a sound.
    hum.push(steady.data(), steady.size() / 4);
    EXPECT_FALSE(hum.heard());
    EXPECT_FALSE(hum.inSpeech());

    VoiceActivity right;  // speech from the very first sample
    // Ten loud frames with no quiet before them: the detector must not take its first input for
    // the background, or speech that begins at once would be missed.
    const std::vector<float> speech = tone(0.2);
    right.push(speech.data(), speech.size());
    EXPECT_TRUE(right.heard());

    VoiceActivity click;
    std::vector<float> audio = quiet(1.0);
    // The click starts at 0.5 s, exactly on a frame edge (8000 / 320 = 25), so it fills two frames
    // and touches no third. Three loud frames were enough for speech in the test above; two must
    // not be.
    std::fill(audio.begin() + 8000, audio.begin() + 8000 + 2 * VoiceActivity::frame, 0.5f);  // 40 ms
    click.push(audio.data(), audio.size());
    EXPECT_FALSE(click.heard());

    VoiceActivity digitalSilence;
    // With all samples zero the background level is zero as well, and a frame that merely equals
    // it must not count as speech.
    const std::vector<float> zeros = quiet(2.0);
    digitalSilence.push(zeros.data(), zeros.size());
    EXPECT_FALSE(digitalSilence.heard());
}
