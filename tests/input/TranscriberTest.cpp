// The speech locale, the model's preparation and file transcription: against the scripted service, and
// on the real recogniser with synthetic speech made by the test.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <thread>

#include "SpeechFixture.h"
#include "core/Workers.h"
#include "input/Transcriber.h"
#include "linux/speech/PocketSphinxService.h"
#include "support/ManualClock.h"

namespace {

class DefaultLocale {
public:
    explicit DefaultLocale(const QLocale& locale) : saved_(QLocale()) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(saved_); }

private:
    QLocale saved_;
};

TEST(TranscriberLocale, FirstValueIsEnglishInTheUsersRegion) {
    EXPECT_EQ(Transcriber::firstLocaleID(QLocale(QStringLiteral("en_GB"))), QStringLiteral("en-GB"));
    EXPECT_EQ(Transcriber::firstLocaleID(QLocale(QStringLiteral("de_AT"))), QStringLiteral("en-AT"));
    EXPECT_EQ(Transcriber::firstLocaleID(QLocale(QStringLiteral("fr_CA"))), QStringLiteral("en-CA"));
    EXPECT_EQ(Transcriber::firstLocaleID(QLocale::c()), QStringLiteral("en-US"));  // no region
}

using TranscriberPrepare = ScriptedSpeechTest;

TEST_F(TranscriberPrepare, UnsupportedRegionFallsBackToUsEnglishWithOneLogLine) {
    DefaultLocale gb(QLocale(QStringLiteral("en_GB")));
    speech->supported = std::nullopt;
    EXPECT_EQ(Transcriber::localeID(), QStringLiteral("en-GB"));
    QString error;
    EXPECT_TRUE(Transcriber::prepare(error)) << error.toStdString();
    EXPECT_EQ(Transcriber::localeID(), QStringLiteral("en-US"));
    EXPECT_EQ(speech->installedLocales(), QStringList{QStringLiteral("en-US")});
    EXPECT_EQ(TestHome::logLines(), QStringList{QStringLiteral("speech: en-GB not supported, using en-US")});
}

TEST_F(TranscriberPrepare, SupportedLocaleIsTakenSilently) {
    DefaultLocale us(QLocale(QStringLiteral("en_US")));
    QString error;
    EXPECT_TRUE(Transcriber::prepare(error));
    EXPECT_EQ(Transcriber::localeID(), QStringLiteral("en-US"));
    EXPECT_TRUE(TestHome::logLines().isEmpty());
}

TEST_F(TranscriberPrepare, MissingModelFailsAndKeepsTheSettledLocale) {
    DefaultLocale au(QLocale(QStringLiteral("en_AU")));
    speech->supported = QStringLiteral("en-AU");
    speech->modelError = QStringLiteral("the speech model is not installed");
    QString error;
    EXPECT_FALSE(Transcriber::prepare(error));
    EXPECT_EQ(error, QStringLiteral("the speech model is not installed"));
    EXPECT_EQ(Transcriber::localeID(), QStringLiteral("en-AU"));
}

class TranscriberScripted : public ScriptedSpeechTest {
protected:
    // Two phrases of "speech" parted by silence, as the scripted recogniser hears them.
    void SetUp() override {
        ScriptedSpeechTest::SetUp();
        std::vector<float> samples(3000, 0.5f);
        samples.resize(6000, 0.0f);
        samples.resize(9000, 0.5f);
        speech->files.insert(QStringLiteral("/rec.m4a"), samples);
        speech->phrases = {{QStringLiteral("send it to Alice"),
                            {},
                            {QStringLiteral("send it to Alice"), QStringLiteral("send it to Alison")}},
                           {QStringLiteral("see you soon"), {}, {}}};
    }
};

TEST_F(TranscriberScripted, JoinsPhrasesWithOneBlankAndCollectsTheirDoubts) {
    QString error;
    const auto text = Transcriber::transcribe(QStringLiteral("/rec.m4a"), {QStringLiteral("Alison")}, error);
    ASSERT_TRUE(text) << error.toStdString();
    EXPECT_EQ(*text, QStringLiteral("send it to Alice see you soon"));
    EXPECT_EQ(Transcriber::lastDoubts(), (QList<SpeechDoubt>{{QStringLiteral("Alice"), {QStringLiteral("Alison")}}}));
    EXPECT_EQ(speech->wordCalls(), QList<QStringList>{QStringList{QStringLiteral("Alison")}});
    EXPECT_EQ(speech->fed().size(), 9000u);
}

TEST_F(TranscriberScripted, EmptyVocabularySetsNoWords) {
    QString error;
    ASSERT_TRUE(Transcriber::transcribe(QStringLiteral("/rec.m4a"), {}, error));
    EXPECT_TRUE(speech->wordCalls().isEmpty());
}

TEST_F(TranscriberScripted, FailuresPassTheirErrorOnAndEarlyOnesKeepTheLastDoubts) {
    QString error;
    ASSERT_TRUE(Transcriber::transcribe(QStringLiteral("/rec.m4a"), {}, error));
    const QList<SpeechDoubt> before = Transcriber::lastDoubts();
    ASSERT_EQ(before.size(), 1);

    EXPECT_FALSE(Transcriber::transcribe(QStringLiteral("/missing.m4a"), {}, error));
    EXPECT_EQ(error, QStringLiteral("no such scripted file: /missing.m4a"));
    EXPECT_EQ(Transcriber::lastDoubts(), before);

    speech->wordsError = QStringLiteral("words refused");
    EXPECT_FALSE(Transcriber::transcribe(QStringLiteral("/rec.m4a"), {QStringLiteral("x")}, error));
    EXPECT_EQ(error, QStringLiteral("words refused"));
    EXPECT_EQ(Transcriber::lastDoubts(), before);
    speech->wordsError.clear();

    speech->makeError = QStringLiteral("no recogniser");
    EXPECT_FALSE(Transcriber::transcribe(QStringLiteral("/rec.m4a"), {}, error));
    EXPECT_EQ(error, QStringLiteral("no recogniser"));
    speech->makeError.clear();

    // A failure while decoding leaves the doubts collected so far (none, here: it fails at once).
    speech->failProcessAfter = 0;
    EXPECT_FALSE(Transcriber::transcribe(QStringLiteral("/rec.m4a"), {}, error));
    EXPECT_EQ(error, QStringLiteral("scripted processing failure"));
    EXPECT_TRUE(Transcriber::lastDoubts().isEmpty());
    EXPECT_TRUE(TestHome::logLines().isEmpty());  // the caller logs
}

// --- the real recogniser ---

class TranscriberReal : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        Transcriber::resetForTests();
    }
};

int wordCount(const QString& text) { return static_cast<int>(text.split(QLatin1Char(' '), Qt::SkipEmptyParts).size()); }

TEST_F(TranscriberReal, RecordedSpeechInAnM4aGivesWords) {
    const QString wav = Recording::speak(QStringLiteral("phrase"),
                                         QStringLiteral("please send the quarterly report to the finance team"));
    ASSERT_FALSE(wav.isEmpty());
    const QString m4a = Recording::toM4a(wav);
    ASSERT_FALSE(m4a.isEmpty());
    QString error;
    const auto text = Transcriber::transcribe(m4a, {QStringLiteral("quarterly"), QStringLiteral("GitHub")}, error);
    ASSERT_TRUE(text) << error.toStdString();
    EXPECT_GE(wordCount(*text), 3) << text->toStdString();
    EXPECT_EQ(*text, text->trimmed());
}

TEST_F(TranscriberReal, SilenceGivesAnEmptyText) {
    const QString wav = QDir(TestHome::root()).filePath(QStringLiteral("silence.wav"));
    ASSERT_TRUE(
        Recording::run(QStringLiteral("sox"),
                       {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("16000"), QStringLiteral("-c"),
                        QStringLiteral("1"), wav, QStringLiteral("trim"), QStringLiteral("0"), QStringLiteral("2")}));
    QString error;
    const auto text = Transcriber::transcribe(wav, {}, error);
    ASSERT_TRUE(text) << error.toStdString();
    EXPECT_EQ(*text, QString());
    EXPECT_TRUE(Transcriber::lastDoubts().isEmpty());
}

TEST_F(TranscriberReal, TwoTranscriptionsAtOnceEachLoadTheirOwnDecoder) {
    const QString wav = Recording::speak(QStringLiteral("both"), QStringLiteral("see you at the station"));
    ASSERT_FALSE(wav.isEmpty());
    std::optional<QString> texts[2];
    QString errors[2];
    std::thread other([&] { texts[1] = Transcriber::transcribe(wav, {QStringLiteral("Marinello")}, errors[1]); });
    texts[0] = Transcriber::transcribe(wav, {QStringLiteral("Varano")}, errors[0]);
    other.join();
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(texts[i]) << errors[i].toStdString();
        EXPECT_GE(wordCount(*texts[i]), 1);
    }
}

TEST_F(TranscriberReal, UnreadableFilesFailWithAReason) {
    const QString dir = TestHome::root();
    const QString text = QDir(dir).filePath(QStringLiteral("notes.m4a"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is not audio at all\n");
    file.close();
    const QString video = QDir(dir).filePath(QStringLiteral("video.mp4"));
    ASSERT_TRUE(Recording::run(
        QStringLiteral("ffmpeg"),
        {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
         QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("color=c=black:s=16x16:d=0.5"),
         QStringLiteral("-c:v"), QStringLiteral("mpeg4"), video}));
    struct Case {
        QString path;
        QString says;
    } cases[] = {{QDir(dir).filePath(QStringLiteral("nothing.m4a")), QStringLiteral("does not exist")},
                 {text, QStringLiteral("could not be opened")},
                 {video, QStringLiteral("holds no audio")},
                 {dir, QStringLiteral("does not exist")}};
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(Transcriber::transcribe(c.path, {}, error)) << c.path.toStdString();
        EXPECT_TRUE(error.contains(c.says)) << error.toStdString();
        EXPECT_TRUE(error.contains(c.path)) << error.toStdString();
    }
}

TEST_F(TranscriberReal, MissingModelFilesFailToLoad) {
    PocketSphinxService service(QDir(TestHome::root()).filePath(QStringLiteral("no-model")));
    QString error;
    EXPECT_FALSE(service.installModel(QStringLiteral("en-US"), error));
    EXPECT_TRUE(error.contains(QStringLiteral("pocketsphinx-en-us"))) << error.toStdString();
    EXPECT_FALSE(service.makeRecognizer(error));
    EXPECT_FALSE(service.installModel(QStringLiteral("en-GB"), error));
    EXPECT_EQ(service.supportedLocale(QStringLiteral("en_us")), QStringLiteral("en-US"));
    EXPECT_EQ(service.supportedLocale(QStringLiteral("en-GB")), std::nullopt);
}

TEST_F(TranscriberReal, PrepareLoadsTheInstalledModel) {
    DefaultLocale us(QLocale(QStringLiteral("en_US")));
    QString error;
    EXPECT_TRUE(Transcriber::prepare(error)) << error.toStdString();
    EXPECT_EQ(Transcriber::localeID(), QStringLiteral("en-US"));
}

// The decoder kept for the next recogniser stays while this engine serves the dictations; while another
// serves, it goes once unused for a minute, and a use within the minute starts the minute again.
TEST_F(TranscriberReal, TheKeptDecoderGoesAfterAMinuteUnusedWhileAnotherEngineServes) {
    ManualClock clock;
    bool serving = true;
    PocketSphinxService service;
    service.keepDecoderWhile([&] { return serving; });
    QString error;
    ASSERT_TRUE(service.makeRecognizer(error)) << error.toStdString();  // given back as it goes
    EXPECT_TRUE(service.holdsIdleDecoder());
    clock.advance(61);
    EXPECT_TRUE(service.holdsIdleDecoder()) << "it serves the dictations";

    serving = false;
    clock.advance(60);
    EXPECT_FALSE(service.holdsIdleDecoder()) << "kept a minute unused while another engine serves";

    ASSERT_TRUE(service.makeRecognizer(error)) << error.toStdString();  // loaded again
    EXPECT_TRUE(service.holdsIdleDecoder());
    clock.advance(50);
    ASSERT_TRUE(service.makeRecognizer(error)) << error.toStdString();
    clock.advance(20);
    EXPECT_TRUE(service.holdsIdleDecoder()) << "used 20 s ago";
    clock.advance(41);
    EXPECT_FALSE(service.holdsIdleDecoder());
    Workers::waitForDone();
}

// The words of a run replace those of the run before, in the decoder the service keeps for the next one.
TEST_F(TranscriberReal, ContextualWordsLastOneCallAndOneRecogniser) {
    PocketSphinxService service;
    QString error;
    // In the dictionary but given no chance by the language model, and one the model knows itself.
    const QString marinello = QStringLiteral("marinello"), varano = QStringLiteral("varano"),
                  eggs = QStringLiteral("eggs");
    auto knows = [](SpeechRecognizer& r, const QString& word) {
        return PocketSphinxService::languageModelKnows(r, word);
    };
    {
        std::unique_ptr<SpeechRecognizer> first = service.makeRecognizer(error);
        ASSERT_TRUE(first) << error.toStdString();
        EXPECT_FALSE(knows(*first, marinello));
        EXPECT_FALSE(knows(*first, varano));
        EXPECT_TRUE(knows(*first, eggs));
        ASSERT_TRUE(first->setWords({QStringLiteral("Marinello"), QStringLiteral("eggs")}, error))
            << error.toStdString();
        EXPECT_TRUE(knows(*first, marinello));
        // More words on top of the same ones (the screen's words after the user's).
        ASSERT_TRUE(first->setWords({QStringLiteral("Marinello"), QStringLiteral("Varano")}, error));
        EXPECT_TRUE(knows(*first, marinello));
        EXPECT_TRUE(knows(*first, varano));
        ASSERT_TRUE(first->setWords({QStringLiteral("Varano")}, error)) << error.toStdString();
        EXPECT_FALSE(knows(*first, marinello)) << "the last call's words are gone";
        EXPECT_TRUE(knows(*first, varano));
        EXPECT_TRUE(knows(*first, eggs)) << "the model's own words stay";
        ASSERT_TRUE(first->startUtterance(error));
        ASSERT_TRUE(first->endUtterance(error));
    }
    // The same decoder, handed to the next run, which was given no words.
    std::unique_ptr<SpeechRecognizer> next = service.makeRecognizer(error);
    ASSERT_TRUE(next) << error.toStdString();
    ASSERT_TRUE(next->startUtterance(error)) << error.toStdString();
    EXPECT_FALSE(knows(*next, varano));
    EXPECT_TRUE(knows(*next, eggs));
    // And it still hears speech.
    const QString wav = Recording::speak(QStringLiteral("next"), QStringLiteral("we need to buy milk bread and eggs"));
    ASSERT_FALSE(wav.isEmpty());
    const std::vector<float> samples = Recording::samples(wav, 16000);
    ASSERT_TRUE(next->process(samples.data(), samples.size(), error)) << error.toStdString();
    ASSERT_TRUE(next->endUtterance(error));
    EXPECT_GE(wordCount(next->result()), 3) << next->result().toStdString();
}

// A name the dictionary lacks is given espeak's pronunciation and a chance in the language model, and
// words that come while a phrase is being said are the search's for that phrase at once, the audio so
// far decoded again with them.
TEST_F(TranscriberReal, AWordTheDictionaryLacksCanBeSaidFromThePhraseItCameIn) {
    PocketSphinxService service;
    QString error;
    const QString wav = Recording::speak(QStringLiteral("said"), QStringLiteral("please call the order desk today"));
    ASSERT_FALSE(wav.isEmpty());
    const std::vector<float> samples = Recording::samples(wav, 16000);
    ASSERT_GT(samples.size(), 16000u);
    const QStringList words = {QStringLiteral("Ngozi Okonkwo"), QStringLiteral("Acme Polymers")};
    const QString okonkwo = QStringLiteral("okonkwo"), ngozi = QStringLiteral("ngozi");
    auto knows = [](SpeechRecognizer& r, const QString& word) {
        return PocketSphinxService::languageModelKnows(r, word);
    };
    {
        std::unique_ptr<SpeechRecognizer> before = service.makeRecognizer(error);
        ASSERT_TRUE(before) << error.toStdString();
        EXPECT_FALSE(knows(*before, okonkwo));
        ASSERT_TRUE(before->setWords(words, error)) << error.toStdString();
        EXPECT_TRUE(knows(*before, okonkwo));
        EXPECT_TRUE(knows(*before, ngozi));
        ASSERT_TRUE(before->startUtterance(error));
        ASSERT_TRUE(before->endUtterance(error));
    }
    std::unique_ptr<SpeechRecognizer> during = service.makeRecognizer(error);
    ASSERT_TRUE(during) << error.toStdString();
    ASSERT_TRUE(during->startUtterance(error)) << error.toStdString();
    EXPECT_FALSE(knows(*during, okonkwo)) << "the last run's words are not this one's";
    const std::size_t half = samples.size() / 2;
    ASSERT_TRUE(during->process(samples.data(), half, error));
    ASSERT_TRUE(during->setWords(words, error)) << error.toStdString();
    EXPECT_TRUE(knows(*during, okonkwo)) << "taken in the open utterance";
    ASSERT_TRUE(during->process(samples.data() + half, samples.size() - half, error));
    ASSERT_TRUE(during->endUtterance(error)) << error.toStdString();
    EXPECT_GE(wordCount(during->result()), 3) << "the whole phrase was heard: " << during->result().toStdString();
}

TEST_F(TranscriberReal, ResamplerBringsAudioToSixteenKilohertzMono) {
    auto resampler = SpeechService::system().makeResampler(48000, 2);
    ASSERT_TRUE(resampler);
    std::vector<float> in(48000 * 2, 0.25f), out;
    for (int at = 0; at < 48000; at += 2048)
        ASSERT_TRUE(resampler->convert(in.data() + at * 2, std::min(2048, 48000 - at), out));
    resampler->drain(out);
    EXPECT_NEAR(static_cast<double>(out.size()), 16000.0, 40.0);
    EXPECT_NEAR(out[8000], 0.25, 0.05);  // both channels mixed to one, level kept
    EXPECT_FALSE(SpeechService::system().makeResampler(0, 1));
    EXPECT_FALSE(SpeechService::system().makeResampler(48000, 0));
}

}  // namespace
