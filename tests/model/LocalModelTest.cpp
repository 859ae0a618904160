#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <future>

#include "RunnerFixture.h"
#include "core/Settings.h"
#include "core/Workers.h"
#include "model/BuiltInEngine.h"
#include "model/PrivacyLedger.h"
#include "support/AnswerMutations.h"
#include "support/ScriptedBuiltInEngine.h"
#include "support/SecondAccount.h"
#include "support/StandInEngine.h"

using Backend = LocalModel::Backend;

class LocalModelTest : public RunnerTest {};

struct CheckCase {
    const char* name;
    const char* setting;
    bool canRun;
    bool listed;
    std::optional<Backend> expected;
    bool asksOllama;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class EngineCheck : public LocalModelTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(EngineCheck, FollowsTheDecisionTable) {
    const CheckCase& c = GetParam();
    ScriptedBuiltInEngine engine(c.canRun, std::nullopt);
    Settings::shared().set("engine", c.setting);
    ollama.listModels(c.listed ? QStringList{"llama3:8b", "qwen2.5:7b-instruct"} : QStringList{"llama3:8b"});
    LocalModel::check();
    EXPECT_EQ(LocalModel::backend(), c.expected);
    EXPECT_EQ(ollama.requests("/api/tags").size(), c.asksOllama ? 1 : 0);
    // A change from none is logged once; none to none is not.
    const QStringList lines = linesStarting("local model: ");
    if (c.expected)
        EXPECT_EQ(lines, QStringList{"local model: " + LocalModel::backendName(*c.expected)});
    else
        EXPECT_TRUE(lines.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(LocalModel, EngineCheck,
                         ::testing::Values(CheckCase{"Apple", "apple", true, true, std::nullopt, false},
                                           CheckCase{"OllamaListed", "ollama", true, true, Backend::ollama, true},
                                           CheckCase{"OllamaUnlistedBuiltIn", "ollama", true, false, Backend::builtIn,
                                                     true},
                                           CheckCase{"OllamaNothing", "ollama", false, false, std::nullopt, true},
                                           CheckCase{"AutoBuiltIn", "auto", true, true, Backend::builtIn, false},
                                           CheckCase{"AutoOllama", "auto", false, true, Backend::ollama, true},
                                           CheckCase{"AutoNothing", "auto", false, false, std::nullopt, true},
                                           CheckCase{"UnknownIsAuto", "Ollama", true, true, Backend::builtIn, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocalModelTest, OnlyTheExactModelNameInAWellFormedListCounts) {
    struct Case {
        StandInServer::Answer answer;
        bool found;
    };
    const QList<Case> cases = {
        {StandInServer::Answer::json({{"models", {{{"name", "qwen2.5:7b-instruct-q8_0"}}}}}), false},
        {StandInServer::Answer::json({{"models", {{{"name", "qwen2.5:7b-instruct"}}}}}, 500), true},
        {StandInServer::Answer::json({{"models", {{{"model", "qwen2.5:7b-instruct"}}}}}), false},
        {StandInServer::Answer::json({{"models", "qwen2.5:7b-instruct"}}), false},
        {StandInServer::Answer::text("not json"), false},
    };
    for (const Case& c : cases) {
        LocalModel::resetForTests();
        ollama.script("/api/tags", {c.answer});
        LocalModel::check();
        EXPECT_EQ(LocalModel::backend().has_value(), c.found) << c.answer.body.toStdString();
    }
}

TEST_F(LocalModelTest, ChoiceComesFromTheEnvironmentThenTheSetting) {
    EXPECT_EQ(LocalModel::setting(), "auto");
    Settings::shared().set("engine", "ollama");
    EXPECT_EQ(LocalModel::setting(), "ollama");
    qputenv("PARLUNE_ENGINE", "apple");
    EXPECT_EQ(LocalModel::setting(), "apple");
    qputenv("PARLUNE_ENGINE", "");
    EXPECT_EQ(LocalModel::setting(), "");  // set but empty: behaves as "auto"
    ScriptedBuiltInEngine engine(true, std::nullopt);
    LocalModel::check();
    EXPECT_EQ(LocalModel::backend(), Backend::builtIn);
    EXPECT_TRUE(ollama.requests("/api/tags").isEmpty());
}

TEST_F(LocalModelTest, AppleChoiceStandsAsideEvenWithABackendCached) {
    StandInEngine server;
    ScriptedBuiltInEngine engine(true, server.base());
    LocalModel::check();
    ASSERT_EQ(LocalModel::backend(), Backend::builtIn);
    qputenv("PARLUNE_ENGINE", "apple");
    EXPECT_FALSE(LocalModel::chat("system", "user", 10, 0.2));
    LocalModel::warm();
    LocalModel::prime("rules");
    Workers::waitForDone();
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(engine.ensureCalls, 0);
    EXPECT_EQ(LocalModel::name(), "On-device model (on this computer)");
    LocalModel::check();
    EXPECT_FALSE(LocalModel::backend());
    EXPECT_EQ(linesStarting("local model: "), (QStringList{"local model: builtIn", "local model: not available"}));
}

// The answer as the chat gives it, from the text the engine sent.
TEST_F(LocalModelTest, AnswerCleanUp) {
    struct Case {
        QString sent;
        std::optional<QString> given;
    };
    const QList<Case> cases = {
        {"  plain answer \n", "plain answer"},
        {"\"quoted\"", "quoted"},
        {"\"\"", "\"\""},              // only the two marks: kept
        {"\"\u00e9\"", "\u00e9"},      // three characters
        {"\" spaced \"", " spaced "},  // not trimmed again
        {"Here is the tidy text:\nHello there.", "Hello there."},
        {"HERE YOU GO:\n  Hello.  ", "Hello."},
        {"Note:\nHello.", "Note:\nHello."},
        {"Here is the answer: Hello.", "Here is the answer: Hello."},
        {"Here it is:", "Here it is:"},
        {"Here:\nfirst\nHere:\nsecond", "first\nHere:\nsecond"},  // only the first line, once
        {"Here it is:\n\n", "Here it is:"},                       // trimmed first, so no line is left to drop
        {"   ", std::nullopt},
    };
    QStringList sent;
    for (const Case& c : cases) sent.append(c.sent);
    ollama.replies(sent);
    useOllama();
    for (const Case& c : cases) EXPECT_EQ(LocalModel::chat("s", "u", 10, 0.2), c.given) << c.sent.toStdString();
    // Every answer, empty or not, has its line; the empty ones report 0 chars.
    const QStringList lines = linesStarting("local model (ollama) ");
    ASSERT_EQ(lines.size(), cases.size());
    EXPECT_EQ(lines[0], "local model (ollama) 0.0s, 12 chars");
    EXPECT_EQ(lines.last(), "local model (ollama) 0.0s, 0 chars");
}

TEST_F(LocalModelTest, LedgerCountsTheTrimmedAnswerBeforeItsCleanUp) {
    ollama.replies({"  \"Here:\"\n  ", ""});
    useOllama();
    EXPECT_EQ(LocalModel::chat("s\u00e9", "user", 10, 0.2), "Here:");
    QCoreApplication::processEvents();
    EXPECT_EQ(PrivacyLedger::shared().localRequests(), 1);
    EXPECT_EQ(PrivacyLedger::shared().localBytes(), 3 + 4 + 7);  // "sé", "user", "\"Here:\""
}

TEST_F(LocalModelTest, BuiltInChatRequestAndAnswer) {
    StandInEngine server;
    server.requireKey(BuiltInEngine::apiKey());
    server.replies({"  the answer  "});
    ScriptedBuiltInEngine engine(true, server.base());
    LocalModel::check();
    const QDateTime before = engine.lastUsed();
    clock.advance(5);
    const nlohmann::ordered_json schema = {{"type", "object"}};
    EXPECT_EQ(LocalModel::chat("sys", "usr", 140, 0.3, schema), "the answer");
    EXPECT_GT(engine.lastUsed(), before);
    const auto requests = server.requests("/v1/chat/completions");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].headers.value("authorization"), "Bearer " + BuiltInEngine::apiKey());
    EXPECT_EQ(requests[0].headers.value("content-type"), "application/json");
    const nlohmann::json body = requests[0].json();
    EXPECT_EQ(body["messages"],
              nlohmann::json::parse(R"([{"role":"system","content":"sys"},{"role":"user","content":"usr"}])"));
    EXPECT_DOUBLE_EQ(body["temperature"].get<double>(), 0.3);
    EXPECT_EQ(body["max_tokens"], 140);
    EXPECT_EQ(body["stream"], false);
    EXPECT_EQ(body["cache_prompt"], true);
    EXPECT_EQ(
        body["response_format"],
        nlohmann::json::parse(R"({"type":"json_schema","json_schema":{"name":"answer","schema":{"type":"object"}}})"));
    // The same schema at the top level too, for server builds that read it only there.
    EXPECT_EQ(body["json_schema"], nlohmann::json::parse(R"({"type":"object"})"));
    EXPECT_EQ(BuiltInEngine::apiKey().size(), 72);
    EXPECT_EQ(linesStarting("local model (builtIn) "), QStringList{"local model (builtIn) 0.0s, 10 chars"});
    // Without a schema there is no response format.
    LocalModel::chat("sys", "usr", 10, 0.2);
    EXPECT_FALSE(server.requests("/v1/chat/completions").last().json().contains("response_format"));
    EXPECT_FALSE(server.requests("/v1/chat/completions").last().json().contains("json_schema"));
}

// A server build that ignores the schema inside the response format still answers in the schema's form.
TEST_F(LocalModelTest, AServerThatIgnoresTheResponseFormatSchemaStillAnswersTheType) {
    StandInEngine server;
    server.requireKey(BuiltInEngine::apiKey());
    server.ignoreResponseFormatSchema("Sure! The points are milk and eggs.");
    server.replies({pointsJson({"milk", "eggs"})});
    ScriptedBuiltInEngine engine(true, server.base());
    LocalModel::check();
    const auto value = Cleaner::run<Points>("List the points.", "milk and eggs");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->items, (QStringList{"milk", "eggs"}));
    EXPECT_EQ(server.requests("/v1/chat/completions").size(), 1);
    EXPECT_TRUE(device.requests().isEmpty());
}

TEST_F(LocalModelTest, FailingBuiltInEngineHandsOverToOllama) {
    StandInEngine server;
    server.script("/v1/chat/completions",
                  {StandInServer::Answer::text("slot unavailable: " + QByteArray(400, 'x'), 500)});
    ScriptedBuiltInEngine engine(true, server.base());
    ollama.replies({"from ollama"});
    LocalModel::check();
    EXPECT_EQ(LocalModel::chat("s", "u", 10, 0.2), "from ollama");
    const QStringList lines = TestHome::logLines();
    const QString error = "built-in model error: slot unavailable: " + QString(300 - 18, 'x');
    EXPECT_TRUE(lines.contains(error)) << lines.join("\n").toStdString();
    EXPECT_EQ(lines.indexOf(error) + 1, lines.indexOf("built-in model failed, trying Ollama"));
    // The line names the backend that was chosen.
    EXPECT_EQ(linesStarting("local model (builtIn) "), QStringList{"local model (builtIn) 0.0s, 11 chars"});
}

TEST_F(LocalModelTest, BuiltInErrorLinesForUnreadableReplies) {
    StandInEngine server;
    ScriptedBuiltInEngine engine(true, server.base());
    ollama.listModels({});
    LocalModel::check();
    struct Case {
        StandInServer::Answer answer;
        QString line;
    };
    const QByteArray cutInCharacter = QByteArray(299, 'a') + "\xc3\xa9";  // é split at the 300th byte
    const QList<Case> cases = {
        {StandInServer::Answer::json({{"choices", nlohmann::json::array()}}),
         R"(built-in model error: {"choices":[]})"},
        {StandInServer::Answer::json({{"choices", {{{"text", "x"}}}}}),
         R"(built-in model error: {"choices":[{"text":"x"}]})"},
        {StandInServer::Answer::text("oops"), "built-in model error: oops"},
        {StandInServer::Answer::text(cutInCharacter, 500), "built-in model error: ?"},
    };
    for (const Case& c : cases) {
        server.script("/v1/chat/completions", {c.answer});
        EXPECT_FALSE(LocalModel::chat("s", "u", 10, 0.2));
        EXPECT_EQ(linesStarting("built-in model error: ").last(), c.line);
    }
    EXPECT_EQ(linesStarting("local model: no answer").size(), cases.size());
    EXPECT_TRUE(linesStarting("built-in model failed").isEmpty());
}

TEST_F(LocalModelTest, RefusedKeyIsABuiltInError) {
    StandInEngine server;
    server.requireKey("another run's key");
    ScriptedBuiltInEngine engine(true, server.base());
    ollama.listModels({});
    LocalModel::check();
    EXPECT_FALSE(LocalModel::chat("s", "u", 10, 0.2));
    EXPECT_EQ(linesStarting("built-in model error: "),
              QStringList{R"(built-in model error: {"error":{"code":401,"message":"Invalid API Key"}})"});
    for (const QString& line : TestHome::logLines()) EXPECT_FALSE(line.contains(BuiltInEngine::apiKey()));
}

TEST_F(LocalModelTest, EmptyBuiltInAnswerIsNotAFailure) {
    StandInEngine server;
    server.replies({""});
    ScriptedBuiltInEngine engine(true, server.base());
    LocalModel::check();
    EXPECT_FALSE(LocalModel::chat("s", "u", 10, 0.2));
    EXPECT_TRUE(ollama.requests("/api/chat").isEmpty());
    EXPECT_EQ(linesStarting("local model (builtIn) "), QStringList{"local model (builtIn) 0.0s, 0 chars"});
}

TEST_F(LocalModelTest, BuiltInEngineThatCannotStartSendsNothing) {
    ScriptedBuiltInEngine engine(true, std::nullopt);
    ollama.replies({"ollama here"});
    LocalModel::check();
    EXPECT_EQ(LocalModel::chat("s", "u", 10, 0.2), "ollama here");
    EXPECT_EQ(engine.ensureCalls, 1);
    EXPECT_EQ(linesStarting("built-in model failed, trying Ollama").size(), 1);
}

TEST_F(LocalModelTest, PrimeSendsTheInstructionsAndLogsEvenWhenTheServerFails) {
    StandInEngine server;
    server.script("/v1/chat/completions", {StandInServer::Answer::text("no", 500)});
    ScriptedBuiltInEngine engine(true, server.base());
    LocalModel::check();
    LocalModel::prime("the clean-up rules");
    const auto requests = server.requests("/v1/chat/completions");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].headers.value("authorization"), "Bearer " + BuiltInEngine::apiKey());
    const nlohmann::json body = requests[0].json();
    EXPECT_EQ(body["messages"][0]["content"], "the clean-up rules");
    EXPECT_EQ(body["messages"][1]["content"], "Speech recognition text: ");
    EXPECT_EQ(body["max_tokens"], 1);
    EXPECT_EQ(body["cache_prompt"], true);
    EXPECT_EQ(body["stream"], false);
    EXPECT_EQ(linesStarting("primed "), QStringList{"primed builtIn in 0.0s"});
}

TEST_F(LocalModelTest, PrimeAndWarmWithOllama) {
    useOllama();
    LocalModel::prime("rules");
    EXPECT_TRUE(linesStarting("primed").isEmpty());
    LocalModel::warm();
    ASSERT_TRUE(ollama.waitForRequests("/api/generate", 1));
    const nlohmann::json body = ollama.requests("/api/generate")[0].json();
    EXPECT_EQ(body, nlohmann::json::parse(R"({"model":"qwen2.5:7b-instruct","prompt":"","keep_alive":"30m"})"));
    Workers::waitForDone();
}

TEST_F(LocalModelTest, WarmStartsTheBuiltInEngine) {
    ScriptedBuiltInEngine engine(true, std::nullopt);
    LocalModel::check();
    LocalModel::warm();
    Workers::waitForDone();
    EXPECT_EQ(engine.ensureCalls, 1);
}

TEST_F(LocalModelTest, DisplayName) {
    EXPECT_EQ(LocalModel::name(), "On-device model (on this computer)");
    useOllama();
    EXPECT_EQ(LocalModel::name(), "Qwen 2.5 via Ollama (on this computer)");
    ScriptedBuiltInEngine engine(true, std::nullopt);
    Settings::shared().set("engine", "auto");
    LocalModel::check();
    EXPECT_EQ(LocalModel::name(), "Built-in model (on this computer)");
    QFile file(QDir(BuiltInEngine::modelsDir()).filePath(ModelChoice::qwen3_4b().file));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(LocalModel::name(), "Qwen3 4B (on this computer)");
}

TEST_F(LocalModelTest, SilentEnginesGiveUpAtTheirTimeOuts) {
    ollama.script("/api/tags", {StandInServer::Answer::never()});
    auto check = std::async(std::launch::async, [] { LocalModel::check(); });
    ASSERT_TRUE(ollama.waitForRequests("/api/tags", 1));
    clock.advance(1.5);
    ASSERT_EQ(check.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_FALSE(LocalModel::backend());

    // A built-in engine that never answers: after 90 s the chat goes to Ollama.
    StandInEngine server;
    server.script("/v1/chat/completions", {StandInServer::Answer::never()});
    ScriptedBuiltInEngine engine(true, server.base());
    ollama.listModels({"qwen2.5:7b-instruct"});
    ollama.replies({"late but here"});
    LocalModel::check();
    ASSERT_EQ(LocalModel::backend(), Backend::builtIn);
    auto chat = std::async(std::launch::async, [] { return LocalModel::chat("s", "u", 10, 0.2); });
    ASSERT_TRUE(server.waitForRequests("/v1/chat/completions", 1));
    clock.advance(89.9);
    EXPECT_EQ(chat.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    clock.advance(0.1);
    ASSERT_EQ(chat.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(chat.get(), "late but here");
    EXPECT_TRUE(linesStarting("built-in model error").isEmpty());  // a time-out is silent
}

TEST_F(LocalModelTest, AListenerOfAnotherAccountOnOllamasAddressIsNotAdopted) {
    const std::optional<SecondAccount> account = SecondAccount::get();
    if (!account) GTEST_SKIP() << "no second account: one can only be made as root";
    ScriptedBuiltInEngine engine(false, std::nullopt);  // a fresh install: no built-in model

    // The other account's service lists the program's model, as a real one would.
    QProcess stranger;
    stranger.start(SecondAccount::runner(),
                   account->as({QStringLiteral(PARLUNE_BINARY_DIR "/tests/standin/standin_ollama")}));
    ASSERT_TRUE(stranger.waitForReadyRead(20000));
    const QString base = QString::fromUtf8(stranger.readLine()).trimmed();
    ASSERT_TRUE(base.startsWith(QStringLiteral("http://127.0.0.1:"))) << qPrintable(base);
    qputenv("PARLUNE_OLLAMA_BASE", base.toUtf8());
    LocalModel::check();
    EXPECT_FALSE(LocalModel::backend());
    ASSERT_TRUE(LocalModel::ollamaRefused());
    EXPECT_TRUE(LocalModel::ollamaRefused()->contains(QStringLiteral("(user %1)").arg(account->uid)));
    EXPECT_EQ(linesStarting("local model: a program of another account").size(), 1);
    stranger.kill();
    stranger.waitForFinished();

    // The user's own service there is taken.
    qputenv("PARLUNE_OLLAMA_BASE", ollama.base().toUtf8());
    LocalModel::check();
    EXPECT_EQ(LocalModel::backend(), Backend::ollama);
    EXPECT_FALSE(LocalModel::ollamaRefused());
}

namespace {

// A field that carries no part of the answer's text.
bool besideTheText(const std::string& field) {
    for (const char* carrier :
         {"/choices", "/choices/0", "/choices/0/message", "/choices/0/message/content", "/message", "/message/content"})
        if (field == carrier) return false;
    return true;
}

}  // namespace

// The engines' chat answers, mutated field by field: none throws, and a field beside the message never
// costs its text.
TEST(LocalModelAnswers, AnOddChatAnswerNeverThrowsAndAnOddFieldBesideTheTextKeepsIt) {
    struct Reader {
        const char* name;
        LocalModel::ChatAnswer (*read)(const QByteArray&);
        const char* answer;
    };
    const Reader readers[] = {
        {"built-in", &LocalModel::builtInAnswer,
         R"({"id":"chatcmpl-1","object":"chat.completion","created":1766900000,"model":"qwen",
             "choices":[{"index":0,"finish_reason":"stop","message":{"role":"assistant","content":"the answer"}}],
             "usage":{"prompt_tokens":12,"completion_tokens":3,"total_tokens":15},
             "timings":{"prompt_ms":1.5,"predicted_per_second":80.2}})"},
        {"Ollama", &LocalModel::ollamaAnswer,
         R"({"model":"qwen2.5:7b-instruct","created_at":"2026-12-28T05:00:00Z",
             "message":{"role":"assistant","content":"the answer"},"done":true,"done_reason":"stop",
             "total_duration":123456789,"eval_count":3,"eval_duration":1.5e7})"},
    };
    for (const Reader& reader : readers) {
        SCOPED_TRACE(reader.name);
        ASSERT_EQ(reader.read(reader.answer).content, QStringLiteral("the answer"));
        int beside = 0;
        AnswerMutations::forEach(nlohmann::json::parse(reader.answer), [&](const AnswerMutations::Mutant& m) {
            LocalModel::ChatAnswer answer;
            ASSERT_NO_THROW(answer = reader.read(m.body)) << m.what;
            if (answer.content) {
                EXPECT_TRUE(answer.hasMessage) << m.what;
            }
            if (besideTheText(m.field) && m.kind != "NaN" && m.kind != "1e309" && m.kind != "cut") {
                ++beside;
                EXPECT_EQ(answer.content, QStringLiteral("the answer")) << m.what;
            }
        });
        EXPECT_GT(beside, 30);
    }
}

// Ollama's model list, mutated: an odd entry or field hides no model listed after it.
TEST(LocalModelAnswers, AnOddModelListNeverThrowsAndAnOddEntryHidesNoOther) {
    const char* const tags = R"({"models":[{"name":"llama3:8b","size":4661224676,"digest":"365c0bd3",
        "details":{"family":"llama","parameter_size":"8.0B"}},
        {"name":"qwen2.5:7b-instruct","model":"qwen2.5:7b-instruct","size":4683087332,"modified_at":"2026-12-01T10:00:00Z"}]})";
    const QString wanted = LocalModel::ollamaModel();
    ASSERT_TRUE(LocalModel::listsModel(tags, wanted));
    AnswerMutations::forEach(nlohmann::json::parse(tags), [&](const AnswerMutations::Mutant& m) {
        bool listed = false;
        ASSERT_NO_THROW(listed = LocalModel::listsModel(m.body, wanted)) << m.what;
        const bool touchesWanted = m.field == "/models" || m.field == "/models/1" || m.field == "/models/1/name";
        if (!touchesWanted && m.kind != "NaN" && m.kind != "1e309" && m.kind != "cut") {
            EXPECT_TRUE(listed) << m.what;
        }
    });
}
