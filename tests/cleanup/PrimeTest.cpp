// The prime sends the instructions a dictation will use to the built-in engine, once, in the shape the
// engine caches; in every other case it sends nothing.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "cleanup/PromptRules.h"
#include "core/Workers.h"
#include "model/LocalModel.h"
#include "support/ScriptedBuiltInEngine.h"
#include "support/ScriptedOnDeviceModel.h"
#include "support/StandInEngine.h"
#include "support/StandInOllama.h"
#include "support/TestHome.h"

namespace {

const QString kChat = "/v1/chat/completions";
const QString kJsonEnding = "\nAnswer only with JSON matching the schema.";

class PrimeTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        qunsetenv("PARLUNE_ENGINE");
        LocalModel::resetForTests();
        Cleaner::setBoxContext(std::nullopt);
        Cleaner::setMirrorTerms({});
    }
    void TearDown() override {
        Workers::waitForDone();
        qunsetenv("PARLUNE_ENGINE");
        LocalModel::resetForTests();
    }

    // Every prime started so far has finished.
    void settle() { Workers::waitForDone(); }

    StandInEngine server;
    ScriptedOnDeviceModel device{false};
};

}  // namespace

TEST_F(PrimeTest, GroomInstructionsGoOutOnceInTheCachedShape) {
    ScriptedBuiltInEngine engine(true, server.base());
    LocalModel::check();
    const QStringList words = {"Anna", "Kubernetes"};
    Cleaner::prime(Tone::blend("formal"), false, Style::email, words);
    ASSERT_TRUE(server.waitForRequests(kChat, 1));
    settle();
    const auto requests = server.requests(kChat);
    ASSERT_EQ(requests.size(), 1);
    const nlohmann::json body = requests[0].json();
    const nlohmann::json messages = {
        {{"role", "system"}, {"content", (Cleaner::sweepRules(Style::email, words) + kJsonEnding).toStdString()}},
        {{"role", "user"}, {"content", "Speech recognition text: "}}};
    EXPECT_EQ(body["messages"], messages);
    EXPECT_EQ(body["max_tokens"], 1);
    EXPECT_EQ(body["cache_prompt"], true);
    EXPECT_EQ(body["stream"], false);
    EXPECT_EQ(requests[0].headers.value("authorization"), "Bearer " + BuiltInEngine::apiKey());
    bool logged = false;
    for (const QString& line : TestHome::logLines()) logged |= line.startsWith("primed builtIn in ");
    EXPECT_TRUE(logged);
}

TEST_F(PrimeTest, ToneRewriteSendsTheOnePassInstructionsEvenWithTheOnDeviceModel) {
    device.setAvailable(true);
    ScriptedBuiltInEngine engine(true, server.base());
    LocalModel::check();
    const QList<Tone> tones = Tone::blend("casual,concise");
    Cleaner::prime(tones, true, Style::message, {});
    ASSERT_TRUE(server.waitForRequests(kChat, 1));
    settle();
    ASSERT_EQ(server.requests(kChat).size(), 1);
    EXPECT_EQ(server.requests(kChat)[0].json()["messages"][0]["content"],
              (Cleaner::oneTimeRules(tones, Style::message, {}) + kJsonEnding).toStdString());
}

TEST_F(PrimeTest, NothingIsSentWhenThePrimeWouldNotBeUsed) {
    ScriptedBuiltInEngine engine(true, server.base());
    // No local engine known yet.
    Cleaner::prime(Tone::blend("polite"), true, Style::plain, {});
    settle();
    LocalModel::check();
    // The on-device model grooms when there is no tone rewrite (off, or on with no tones).
    device.setAvailable(true);
    Cleaner::prime(Tone::blend("polite"), false, Style::plain, {});
    Cleaner::prime({}, true, Style::plain, {});
    settle();
    // The engine setting "apple", with the backend of an earlier check still cached.
    device.setAvailable(false);
    qputenv("PARLUNE_ENGINE", "apple");
    Cleaner::prime(Tone::blend("polite"), true, Style::plain, {});
    settle();
    EXPECT_TRUE(server.requests(kChat).isEmpty());
}

TEST_F(PrimeTest, OllamaIsNeverPrimed) {
    StandInOllama ollama;
    ollama.install();
    ScriptedBuiltInEngine engine(false, std::nullopt);
    LocalModel::check();
    ASSERT_EQ(LocalModel::backend(), LocalModel::Backend::ollama);
    const int before = int(ollama.requests().size());
    Cleaner::prime(Tone::blend("polite"), true, Style::plain, {});
    settle();
    EXPECT_EQ(ollama.requests().size(), before);
    EXPECT_TRUE(server.requests(kChat).isEmpty());
}
