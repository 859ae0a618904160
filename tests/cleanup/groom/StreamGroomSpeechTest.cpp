// Tidying while talking on the real recogniser, which writes no sentence marks: its finished phrases
// are the units the groomer tidies.
#include <gtest/gtest.h>

#include <mutex>

#include "input/LiveTranscriber.h"
#include "input/SpeechFixture.h"
#include "cleanup/StreamGroom.h"
#include "support/ModelPassTest.h"
#include "support/WaitFor.h"

namespace {

const QString kPrompt = "Speech recognition text: ";

// What the stand-in model makes of a piece: the same words, capitalised, ended by a full stop.
QString tidy(const QString& piece) {
    QString t = piece.trimmed();
    t[0] = t[0].toUpper();
    return t + '.';
}

class StreamGroomPhrases : public ModelPassTest {
protected:
    void SetUp() override {
        ModelPassTest::SetUp();
        // Every groom request is answered with its own piece, tidied.
        ollama.gate = [](const StandInServer::Recorded& request) -> std::optional<StandInServer::Answer> {
            if (request.path != "/api/chat") return std::nullopt;
            const QString user = QString::fromStdString(request.json()["messages"][1]["content"].get<std::string>());
            const QString piece = user.mid(user.lastIndexOf(kPrompt) + kPrompt.size());
            return StandInOllama::reply(
                QString::fromStdString(nlohmann::json({{"text", tidy(piece).toStdString()}}).dump()));
        };
        useOllama();
    }
};

}  // namespace

TEST_F(StreamGroomPhrases, EveryFinishedPhraseEndsASentence) {
    StreamGroom groom(Style::plain, {}, StreamGroom::Ends::marksAndPhrases);
    groom.add("  the red fox walked past");          // 5 words
    groom.add(" the garden shed and the old barn");  // 12
    EXPECT_EQ(groom.tidiedPieces(), 0);
    groom.add(" today and then it rained on us");  // 19, no mark anywhere: the phrase's end is one
    ASSERT_TRUE(waitFor([&] { return groom.tidiedPieces() == 1; }, 30));
    groom.add(" so we went home");  // 4: waits for key-up
    EXPECT_EQ(userMessages(),
              QStringList{kPrompt + "the red fox walked past the garden shed and the old barn today and then it "
                                    "rained on us"});
    EXPECT_EQ(groom.finish("the red fox walked past the garden shed and the old barn today and then it rained on "
                           "us so we went home"),
              QString("The red fox walked past the garden shed and the old barn today and then it rained on us. "
                      "So we went home."));
    EXPECT_EQ(userMessages().size(), 2);
}

// The shared speech service is the real one here: its recogniser writes no marks, so a groomer made
// without saying how finds the phrase ends by itself.
TEST_F(StreamGroomPhrases, SpokenPhrasesAreTidiedWhileTalkingOnTheRealRecogniser) {
    const QString first = Recording::speak(QStringLiteral("first"),
                                           QStringLiteral("we walked along the river early this morning and saw a "
                                                          "grey heron standing very still in the shallow water "
                                                          "near the old stone bridge"),
                                           1.5);
    const QString second = Recording::speak(QStringLiteral("second"), QStringLiteral("then it flew away"), 1.5);
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    std::vector<float> samples = Recording::samples(first, 48000);
    const std::vector<float> more = Recording::samples(second, 48000);
    samples.insert(samples.end(), more.begin(), more.end());

    StreamGroom groom(Style::plain, {});
    std::mutex mutex;
    QStringList finals;
    LiveTranscriber live;
    live.onFinal = [&](const QString& phrase) {
        {
            std::lock_guard<std::mutex> hold(mutex);
            finals << phrase;
        }
        groom.add(phrase);
    };
    live.start({});
    for (std::size_t at = 0; at < samples.size(); at += 2048) {
        const int frames = static_cast<int>(std::min<std::size_t>(2048, samples.size() - at));
        live.append(AudioBuffer{samples.data() + at, frames, 1, 48000});
    }
    // The first phrase is tidied while the user is still talking, before key-up.
    ASSERT_TRUE(waitFor([&] { return groom.tidiedPieces() == 1; }, 60)) << finals.join('|').toStdString();
    const std::optional<QString> raw = live.finish();
    ASSERT_TRUE(raw);
    {
        std::lock_guard<std::mutex> hold(mutex);
        ASSERT_GE(finals.size(), 2) << finals.join('|').toStdString();
    }
    ASSERT_EQ(userMessages().size(), 1);
    const QString piece = userMessages().first().mid(kPrompt.size());
    EXPECT_GE(piece.split(' ', Qt::SkipEmptyParts).size(), 14) << piece.toStdString();
    EXPECT_TRUE(raw->startsWith(piece)) << raw->toStdString() << " / " << piece.toStdString();

    // At key-up only what came after is left for the model.
    const QString rest = raw->mid(piece.size()).trimmed();
    EXPECT_EQ(groom.finish(*raw), tidy(piece) + " " + tidy(rest));
    ASSERT_EQ(userMessages().size(), 2);
    EXPECT_TRUE(userMessages()[1].endsWith(kPrompt + rest)) << userMessages()[1].toStdString();
}
