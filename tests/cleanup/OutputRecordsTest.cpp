#include <gtest/gtest.h>

#include <QCoreApplication>

#include "cleanup/MisheardWord.h"
#include "cleanup/OutputRecords.h"
#include "model/Cleaner.h"
#include "model/LocalModel.h"
#include "support/ManualClock.h"
#include "support/ScriptedOnDeviceModel.h"
#include "support/StandInOllama.h"
#include "support/TestHome.h"

namespace {
std::optional<GeneratedContent> content(const char* json) { return GeneratedContent::parse(QString::fromUtf8(json)); }
}  // namespace

TEST(OutputRecordsTest, SchemasCarryTheNameTheFieldAndItsGuide) {
    struct Case {
        const Generable::Schema& schema;
        const char* name;
        const char* field;
        bool list;
        const char* guideEnd;
    };
    const Case cases[] = {
        {CleanedText::schema(), "CleanedText", "text", false, "nothing added."},
        {EditedText::schema(), "EditedText", "text", false, "no explanation or quotes."},
        {ListItems::schema(), "ListItems", "items", true, "in the speaker's own words, in order"},
        {BlankPicks::schema(), "BlankPicks", "picks", true, "copied exactly"},
        {DoubtPicks::schema(), "DoubtPicks", "picks", true, "(A, B, C...)"},
        {MassagedText::schema(), "MassagedText", "text", false, "with every fact kept."},
        {TranslatedText::schema(), "TranslatedText", "text", false, "into the target language only."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.schema.name, c.name);
        const nlohmann::ordered_json json = c.schema.jsonSchema();
        EXPECT_EQ(json["title"], c.name);
        EXPECT_EQ(json["type"], "object");
        ASSERT_EQ(json["properties"].size(), 1u);
        const auto& property = json["properties"][c.field];
        EXPECT_EQ(property["type"], c.list ? "array" : "string");
        if (c.list) {
            EXPECT_EQ(property["items"]["type"], "string");
        }
        EXPECT_TRUE(QString::fromStdString(property["description"].get<std::string>()).endsWith(c.guideEnd));
        EXPECT_FALSE(property.contains("maxItems"));  // no guides beyond the description
        EXPECT_EQ(json["required"], nlohmann::json::array({c.field}));
    }
    EXPECT_EQ(CleanedText::schema().fields[0].description,
              "The transcript rewritten: fillers removed, self-corrections applied, punctuation fixed. Same meaning, "
              "same person speaking, nothing added.");
}

TEST(OutputRecordsTest, RecordsAreCompleteOrAbsent) {
    EXPECT_EQ(CleanedText::from(*content(R"({"text": "Hi."})")), CleanedText{"Hi."});
    EXPECT_FALSE(CleanedText::from(*content(R"({"result": "Hi."})")));  // the field under another key
    EXPECT_FALSE(CleanedText::from(*content(R"({"text": 3})")));
    EXPECT_EQ(CleanedText::from(*content(R"({"text": ""})")), CleanedText{""});
    EXPECT_EQ(ListItems::from(*content(R"({"items": []})")), ListItems{{}});  // valid, with no items
    EXPECT_FALSE(ListItems::from(*content(R"({"items": "a"})")));
    const auto picks = DoubtPicks::from(*content(R"({"picks": ["A", "B", "C", "A"]})"));
    ASSERT_TRUE(picks);
    EXPECT_EQ(picks->picks.size(), 4);
    EXPECT_FALSE(BlankPicks::from(*content(R"({"picks": ["a", null]})")));
    // And back to content.
    EXPECT_EQ((ListItems{{"a", "b"}}.content()), nlohmann::json::parse(R"({"items": ["a", "b"]})"));
    EXPECT_EQ(TranslatedText{"Hola"}.content(), nlohmann::json::parse(R"({"text": "Hola"})"));
}

TEST(OutputRecordsTest, MisheardWordHasTwoKeysAndValueEquality) {
    const MisheardWord word{"cooper netties", "Kubernetes"};
    EXPECT_EQ(QByteArray::fromStdString(word.toJson().dump()), R"({"heard":"cooper netties","meant":"Kubernetes"})");
    EXPECT_EQ(MisheardWord::fromJson(nlohmann::json::parse(word.toJson().dump())), word);
    EXPECT_EQ(word, (MisheardWord{"cooper netties", "Kubernetes"}));
    EXPECT_EQ(qHash(word), qHash(MisheardWord{"cooper netties", "Kubernetes"}));
    EXPECT_NE(word, (MisheardWord{"cooper netties", ""}));
    EXPECT_FALSE(MisheardWord::fromJson(nlohmann::json::parse(R"({"heard": "x"})")));
}

// A typed question through the runner to a local engine and back.
class TypedQuestionTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        qunsetenv("PARLUNE_ENGINE");
        LocalModel::resetForTests();
        ollama.install();
    }
    void TearDown() override {
        QCoreApplication::processEvents();
        LocalModel::resetForTests();
    }
    ManualClock clock;
    ScriptedOnDeviceModel device{false};
    StandInOllama ollama;
};

TEST_F(TypedQuestionTest, ListItemsEndToEndThroughOllama) {
    ollama.replies({R"({"items": ["buy milk", "call Sam"]})"});
    LocalModel::check();
    const std::optional<ListItems> list =
        Cleaner::run<ListItems>("Split this into points.", "buy milk and call Sam", std::nullopt, 200);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->items, (QStringList{"buy milk", "call Sam"}));
    const nlohmann::json body = ollama.requests("/api/chat").last().json();
    EXPECT_EQ(body["format"], nlohmann::json::parse(ListItems::schema().jsonSchema().dump()));
    EXPECT_EQ(body["options"]["num_predict"], 240);
}

TEST_F(TypedQuestionTest, WrongShapeNamesTheTypeInTheFallBackLines) {
    ollama.replies({R"({"result": "Hi."})"});
    LocalModel::check();
    EXPECT_FALSE(Cleaner::run<CleanedText>("Clean.", "hi"));
    EXPECT_FALSE(Cleaner::run<TranslatedText>("Translate.", QString(9000, 'x')));
    const QStringList lines = TestHome::logLines();
    EXPECT_TRUE(lines.contains("local model: falling back to the on-device model for CleanedText"));
    EXPECT_TRUE(lines.contains("too long for the on-device model: TranslatedText skipped"));
}
