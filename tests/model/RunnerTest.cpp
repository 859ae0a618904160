#include <gtest/gtest.h>

#include <future>

#include "RunnerFixture.h"

using Step = ScriptedOnDeviceModel::Step;

// Every leg fails (the on-device model errs, the local engine answers prose), so the order of the legs
// the runner tries shows in the requests the engines saw.
struct OrderCase {
    const char* name;
    bool fast;
    bool available;
    std::optional<int> maxTokens;  // 3000 never fits
    bool apple;                    // the engine choice says "apple" (the backend stays cached)
    bool backend;
    std::string legs;
    bool gaveUpLine, fallbackLine, tooLongLine;
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class EngineOrder : public RunnerTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(EngineOrder, TriesTheLegsInTheTablesOrder) {
    const OrderCase& c = GetParam();
    device.setAvailable(c.available);
    ollama.replies({"Sure, here are the points."});
    if (c.backend) useOllama();
    if (c.apple) qputenv("PARLUNE_ENGINE", "apple");

    const Cleaner::Context context{c.fast, {}};
    EXPECT_FALSE(Cleaner::run<Points>("List the points.", "one two three", std::nullopt, c.maxTokens, context));

    EXPECT_EQ(takenLegs(), c.legs);
    EXPECT_EQ(linesStarting("on-device model gave up after ").size(), c.gaveUpLine ? 1 : 0);
    EXPECT_EQ(linesStarting("local model: falling back to the on-device model for Points").size(),
              c.fallbackLine ? 1 : 0);
    EXPECT_EQ(linesStarting("too long for the on-device model: Points skipped").size(), c.tooLongLine ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Runner, EngineOrder,
    ::testing::Values(OrderCase{"FastFitsLocal", true, true, 100, false, true, "DLD", true, true, false},
                      OrderCase{"FastFitsApple", true, true, 100, true, true, "DD", true, false, false},
                      OrderCase{"FastFitsNoBackend", true, true, 100, false, false, "DD", true, false, false},
                      OrderCase{"FastUnavailableLocal", true, false, 100, false, true, "L", false, true, false},
                      OrderCase{"NotFastLocal", false, true, 100, false, true, "LD", false, true, false},
                      OrderCase{"NotFastNoBackend", false, true, std::nullopt, false, false, "D", false, false, false},
                      OrderCase{"NotFastApple", false, true, 100, true, true, "D", false, false, false},
                      OrderCase{"TooLongLocal", true, true, 3000, false, true, "L", false, true, true},
                      OrderCase{"TooLongApple", false, true, 3000, true, true, "", false, false, true},
                      OrderCase{"TooLongNoBackend", true, true, 5000, false, false, "", false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunnerTest, SizeBudgetCountsCharactersAtItsBoundary) {
    struct Case {
        QString character;
        int count;
        bool fits;
    };
    const QString accented = QStringLiteral("e\u0301");            // one character, two code units
    const QString thumb = QStringLiteral("\U0001F44D\U0001F3FD");  // one character, four code units
    const QList<Case> cases = {
        {"a", 6599, true},                                                                  // 2199 + 800 = 2999
        {"a", 6600, false},                                                                 // 2200 + 800 = 3000
        {accented, 6599, true}, {thumb, 6599, true}, {thumb, 6600, false}, {"a", 0, true},  // 0 + 800
    };
    for (const Case& c : cases) {
        // Split between instructions and prompt: both count.
        const QString instructions = c.character.repeated(c.count / 2);
        const QString prompt = c.character.repeated(c.count - c.count / 2);
        EXPECT_EQ(Cleaner::fitsOnDevice(instructions, prompt, std::nullopt), c.fits) << c.count;
    }
    EXPECT_EQ(Cleaner::sizeEstimate(QString(6000, 'a'), QString(), 1000), 3000);
    EXPECT_EQ(Cleaner::sizeEstimate(QString(6000, 'a'), QString(), std::nullopt), 2800);

    // Through the runner, without a local engine: the fitting request reaches the on-device model, the
    // other one only logs the too-long line.
    EXPECT_FALSE(Cleaner::run<Points>(QString(3299, 'a'), QString(3300, 'b')));
    EXPECT_EQ(takenLegs(), "D");
    EXPECT_FALSE(Cleaner::run<Points>(QString(3300, 'a'), QString(3300, 'b')));
    EXPECT_EQ(takenLegs(), "D");
    EXPECT_EQ(linesStarting("too long for the on-device model: Points skipped").size(), 1);
}

TEST_F(RunnerTest, OversizedRequestStillAsksTheLocalEngine) {
    ollama.replies({pointsJson({"a"})});
    useOllama();
    const auto value = Cleaner::run<Points>(QString(6600, 'a'), QString());
    ASSERT_TRUE(value);
    EXPECT_EQ(value->items, QStringList{"a"});
    EXPECT_EQ(takenLegs(), "L");
}

TEST_F(RunnerTest, LocalRequestCarriesAllowanceTemperatureAndSchema) {
    ollama.replies({pointsJson({"x"})});
    useOllama();
    struct Case {
        std::optional<double> temperature;
        std::optional<int> maxTokens;
        double sentTemperature;
        int sentTokens;
    };
    for (const Case& c :
         {Case{std::nullopt, std::nullopt, 0.2, 128}, Case{0.7, 100, 0.7, 140}, Case{0.0, 0, 0.0, 40}}) {
        ASSERT_TRUE(Cleaner::run<Points>("List them.", "milk and eggs", c.temperature, c.maxTokens));
        const nlohmann::json body = ollama.requests("/api/chat").last().json();
        EXPECT_EQ(body["model"], "qwen2.5:7b-instruct");
        EXPECT_EQ(body["stream"], false);
        EXPECT_EQ(body["keep_alive"], "30m");
        EXPECT_DOUBLE_EQ(body["options"]["temperature"].get<double>(), c.sentTemperature);
        EXPECT_EQ(body["options"]["num_predict"], c.sentTokens);
        EXPECT_EQ(body["options"]["num_ctx"], 8192);
        ASSERT_EQ(body["messages"].size(), 2u);
        EXPECT_EQ(body["messages"][0]["role"], "system");
        EXPECT_EQ(body["messages"][0]["content"], "List them.\nAnswer only with JSON matching the schema.");
        EXPECT_EQ(body["messages"][1]["role"], "user");
        EXPECT_EQ(body["messages"][1]["content"], "milk and eggs");
        // The schema travels only as the format, never in the texts.
        EXPECT_EQ(body["format"]["title"], "Points");
        EXPECT_EQ(body["format"]["properties"]["items"]["type"], "array");
        EXPECT_EQ(body["format"]["properties"]["items"]["description"], "The points, in order");
        EXPECT_EQ(body["format"]["required"], nlohmann::json::array({"items"}));
    }
}

// A pass that names no allowance asks for what an answer to its prompt can need, never the model's
// whole room: a runaway answer ends in proportion to what was said.
TEST_F(RunnerTest, WithoutAnAllowanceEachAskIsScaledToItsPromptWithAFloor) {
    useOllama();
    struct Case {
        QString prompt;
        int sentTokens;
    };
    for (const Case& c : {Case{QStringLiteral("Transcript: a twenty-three char phrase"), 128},
                          Case{QString(400, QLatin1Char('w')), 640}, Case{QString(3000, QChar(0x4e2d)), 1500}}) {
        ollama.replies({QStringLiteral("{\"wrong\":1}")});  // refused: nothing else asked
        Cleaner::run<Points>("Tidy.", c.prompt);
        ASSERT_FALSE(ollama.requests("/api/chat").isEmpty());
        EXPECT_EQ(ollama.requests("/api/chat").last().json()["options"]["num_predict"], c.sentTokens)
            << c.prompt.size();
    }
}

TEST_F(RunnerTest, OnDeviceTriesGetTheCallersOwnOptions) {
    device.script({Step::answer({{"items", {"from the device"}}})});
    const auto plain = Cleaner::run<Points>("List.", "text");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->items, QStringList{"from the device"});
    ASSERT_TRUE(Cleaner::run<Points>("List.", "text", 0.5, 100));
    const auto requests = device.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_FALSE(requests[0].temperature);
    EXPECT_FALSE(requests[0].maxTokens);
    EXPECT_EQ(requests[1].temperature, 0.5);
    EXPECT_EQ(requests[1].maxTokens, 100);
    EXPECT_EQ(requests[1].instructions, "List.");  // no JSON line for the on-device model
    EXPECT_EQ(requests[1].schema["title"], "Points");
}

TEST_F(RunnerTest, DriftIsRetriedOnceAtTemperatureZeroWithTheRetryInstruction) {
    ollama.replies({pointsJson({"\u3053\u3093\u306b\u3061\u306f"}), pointsJson({"hello"})});
    useOllama();
    const auto value = Cleaner::run<Points>("Tidy this.", "hello there", 0.6, 50);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->items, QStringList{"hello"});
    const auto chats = ollama.requests("/api/chat");
    ASSERT_EQ(chats.size(), 2);
    const nlohmann::json first = chats[0].json(), retry = chats[1].json();
    EXPECT_DOUBLE_EQ(first["options"]["temperature"].get<double>(), 0.6);
    EXPECT_DOUBLE_EQ(retry["options"]["temperature"].get<double>(), 0.0);
    EXPECT_EQ(retry["messages"][0]["content"],
              "Tidy this.\nWrite every word of the answer in the same language as the text you were given. "
              "Answer only with JSON matching the schema.");
    EXPECT_EQ(retry["messages"][1]["content"], "hello there");
    EXPECT_EQ(retry["options"]["num_predict"], 90);
    EXPECT_EQ(retry["format"], first["format"]);
    EXPECT_EQ(linesStarting("local model drifted into another script; retrying").size(), 1);
}

TEST_F(RunnerTest, DriftingTwiceFallsBackAfterOneRetry) {
    ollama.replies({pointsJson({"\u4f60\u597d"})});
    useOllama();
    device.script({Step::answer({{"items", {"device"}}})});
    const auto value = Cleaner::run<Points>("Tidy this.", "hello");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->items, QStringList{"device"});
    EXPECT_EQ(takenLegs(), "LLD");
    EXPECT_EQ(linesStarting("local model drifted").size(), 1);
    EXPECT_EQ(linesStarting("local model: falling back to the on-device model for Points").size(), 1);
}

TEST_F(RunnerTest, ScriptAskedForByTheRequestIsNotADrift) {
    ollama.replies({pointsJson({"\u304a\u306f\u3088\u3046"})});
    useOllama();
    for (const char* instructions : {"Translate into JAPANESE.", "Translate this: \u304a\u306f\u3088\u3046"}) {
        const auto value = Cleaner::run<Points>(instructions, "good morning");
        ASSERT_TRUE(value);
        EXPECT_EQ(value->items, QStringList{"\u304a\u306f\u3088\u3046"});
    }
    EXPECT_EQ(ollama.requests("/api/chat").size(), 2);
    EXPECT_TRUE(linesStarting("local model drifted").isEmpty());
}

// Whatever goes wrong with the local reply, the call moves on to the on-device model, whose answer it
// returns, with one fall-back line.
TEST_F(RunnerTest, EveryBadLocalReplyFallsBackToTheOnDeviceModel) {
    struct Case {
        const char* name;
        StandInServer::Answer answer;
    };
    const QList<Case> cases = {
        {"prose", StandInOllama::reply("Here are your points: milk, eggs")},
        {"other key", StandInOllama::reply(R"({"result": ["milk"]})")},
        {"wrong kind", StandInOllama::reply(R"({"items": "milk"})")},
        {"wrong element", StandInOllama::reply(R"({"items": ["milk", 3]})")},
        {"array", StandInOllama::reply(R"(["milk"])")},
        {"cut short", StandInOllama::reply(R"({"items": ["milk", "eg)")},
        {"empty", StandInOllama::reply("")},
        {"fenced prose", StandInOllama::reply("```\nmilk, eggs\n```")},
        {"not json body", StandInServer::Answer::text("<html>busy</html>", 500)},
        {"no message", StandInServer::Answer::json({{"done", true}})},
        {"ten megabytes", StandInOllama::reply(R"({"items": [")" + QString(10'000'000, 'm') + R"("]})")},
    };
    useOllama();
    device.script({Step::answer({{"items", {"device"}}})});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ollama.script("/api/chat", {c.answer});
        const int linesBefore = linesStarting("local model: falling back").size();
        const auto value = Cleaner::run<Points>("List.", "milk eggs");
        ASSERT_TRUE(value);
        EXPECT_EQ(value->items, QStringList{"device"});
        EXPECT_EQ(linesStarting("local model: falling back").size(), linesBefore + 1);
    }
}

// A model answering without its schema often wraps the object; the object is still its answer.
TEST_F(RunnerTest, AnUnconstrainedReplyHoldingTheObjectIsRead) {
    const QString object = pointsJson({"milk", "eggs"});
    const QString replies[] = {
        "```json\n" + object + "\n```",
        "```\n" + object + "\n```\n",
        "Sure, here they are:\n\n```json\n" + object + "\n```\nAnything else?",
        "The points are " + object + ".",
    };
    useOllama();
    for (const QString& reply : replies) {
        SCOPED_TRACE(reply.toStdString());
        ollama.replies({reply});
        const auto value = Cleaner::run<Points>("List.", "milk and eggs");
        ASSERT_TRUE(value);
        EXPECT_EQ(value->items, (QStringList{"milk", "eggs"}));
    }
    EXPECT_TRUE(linesStarting("local model: falling back").isEmpty());
    EXPECT_TRUE(device.requests().isEmpty());
}

TEST_F(RunnerTest, RefusedConnectionFallsBack) {
    useOllama();
    int closedPort;
    {
        StandInOllama gone;
        closedPort = gone.port();
    }
    qputenv("PARLUNE_OLLAMA_BASE", QStringLiteral("http://127.0.0.1:%1/").arg(closedPort).toUtf8());
    device.script({Step::answer({{"items", {"device"}}})});
    const auto value = Cleaner::run<Points>("List.", "milk");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->items, QStringList{"device"});
    EXPECT_EQ(linesStarting("local model: no answer").size(), 1);
    EXPECT_EQ(linesStarting("local model: falling back").size(), 1);
}

TEST_F(RunnerTest, LocalEngineThatNeverAnswersGivesUpAtItsTimeOut) {
    useOllama();
    ollama.script("/api/chat", {StandInServer::Answer::never()});
    device.script({Step::answer({{"items", {"device"}}})});
    auto call = std::async(std::launch::async, [] { return Cleaner::run<Points>("List.", "milk"); });
    ASSERT_TRUE(ollama.waitForRequests("/api/chat", 1));
    clock.advance(59.9);
    EXPECT_EQ(call.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    clock.advance(0.2);
    ASSERT_EQ(call.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const auto value = call.get();
    ASSERT_TRUE(value);
    EXPECT_EQ(value->items, QStringList{"device"});
}

TEST_F(RunnerTest, QuickTryGivesUpAfterEightSecondsThenTheNormalTryGetsFifteen) {
    device.script({Step::slow()});
    auto call =
        std::async(std::launch::async, [] { return Cleaner::run<Points>("Tidy.", "text", {}, {}, Cleaner::fast()); });
    ASSERT_TRUE(device.waitForRequests(1));
    ASSERT_TRUE(eventually([&] { return clock.pendingTimers() == 1; }));
    clock.advance(8);
    ASSERT_TRUE(device.waitForRequests(2));  // the normal try, with no local engine
    ASSERT_TRUE(eventually([&] { return clock.pendingTimers() == 1; }));
    EXPECT_EQ(linesStarting("on-device model gave up after "),
              QStringList{"on-device model gave up after 8.0s; using the built-in model"});
    clock.advance(14.9);
    EXPECT_EQ(call.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    clock.advance(0.1);
    ASSERT_EQ(call.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_FALSE(call.get());
    // The cancelled requests ended in errors, logged by the on-device leg.
    EXPECT_EQ(linesStarting("model error Points: cancelled").size(), 2);
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(RunnerTest, FastModeFindsTheOnDeviceAnswerFirst) {
    ollama.replies({pointsJson({"local"})});
    useOllama();
    device.script({Step::answer({{"items", {"device"}}})});
    const auto value = Cleaner::run<Points>("Tidy.", "text", {}, {}, Cleaner::fast());
    ASSERT_TRUE(value);
    EXPECT_EQ(value->items, QStringList{"device"});
    EXPECT_EQ(takenLegs(), "D");
    // The same call without the fast context goes to the local engine.
    const auto local = Cleaner::run<Points>("Tidy.", "text");
    ASSERT_TRUE(local);
    EXPECT_EQ(local->items, QStringList{"local"});
}

TEST_F(RunnerTest, OnDeviceAnswerOfTheWrongShapeIsAnError) {
    device.script({Step::answer({{"points", {"x"}}})});
    EXPECT_FALSE(Cleaner::run<Points>("List.", "x"));
    EXPECT_EQ(linesStarting("model error Points: "),
              QStringList{"model error Points: the answer does not match the schema"});
}

TEST_F(RunnerTest, UnavailableOnDeviceModelAnswersNothingAndLogsNothing) {
    device.setAvailable(false);
    EXPECT_FALSE(Cleaner::run<Points>("List.", "x", {}, {}, Cleaner::fast()));
    EXPECT_TRUE(device.requests().isEmpty());
    EXPECT_TRUE(TestHome::logLines().isEmpty());
}

TEST_F(RunnerTest, CallsFromManyThreadsAtOnceEachGetTheirAnswer) {
    ollama.replies({pointsJson({"same"})});
    useOllama();
    std::vector<std::future<std::optional<Points>>> calls;
    for (int i = 0; i < 8; ++i)
        calls.push_back(std::async(std::launch::async, [i] {
            return Cleaner::run<Points>("List.", QStringLiteral("call %1").arg(i), {}, {},
                                        Cleaner::Context{i % 2 == 0, {}});
        }));
    for (auto& call : calls) {
        ASSERT_EQ(call.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        const auto value = call.get();
        ASSERT_TRUE(value);
        EXPECT_EQ(value->items, QStringList{"same"});
    }
    QStringList prompts;
    for (const auto& request : ollama.requests("/api/chat"))
        prompts.append(QString::fromStdString(request.json()["messages"][1]["content"].get<std::string>()));
    prompts.sort();
    EXPECT_EQ(prompts.size(), 8);
    EXPECT_EQ(prompts.first(), "call 0");
}
