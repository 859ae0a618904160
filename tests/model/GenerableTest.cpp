#include <gtest/gtest.h>

#include "model/Generable.h"

namespace {

// Nested records and lists of integers, as the meeting and vocabulary types need them.
struct Verdict {
    QString item;
    bool isTask = false;
    static const Generable::Schema& schema() {
        static const Generable::Schema s{
            "Verdict", {Generable::text("item", "The item"), Generable::boolean("isTask", "A task?")}};
        return s;
    }
    static std::optional<Verdict> from(const GeneratedContent& content) {
        auto item = content.text("item");
        auto isTask = content.boolean("isTask");
        if (!item || !isTask) return std::nullopt;
        return Verdict{*item, *isTask};
    }
};

struct Review {
    QList<Verdict> items;
    QList<int> sources;
    static const Generable::Schema& schema() {
        static const Generable::Schema s{"Review",
                                         {Generable::records("items", Verdict::schema(), "One verdict per item", 3),
                                          Generable::integers("sources", "Source numbers", 4)}};
        return s;
    }
    static std::optional<Review> from(const GeneratedContent& content) {
        auto items = content.records<Verdict>("items", 3);
        auto sources = content.integers("sources", 4);
        if (!items || !sources) return std::nullopt;
        return Review{*items, *sources};
    }
};

static_assert(GenerableType<Review>);

std::optional<Review> review(const char* json) {
    auto content = GeneratedContent::parse(QString::fromUtf8(json));
    return content ? Review::from(*content) : std::nullopt;
}

}  // namespace

TEST(GenerableTest, JsonSchemaOfNestedRecordsAndCountedLists) {
    const nlohmann::ordered_json schema = Review::schema().jsonSchema();
    EXPECT_EQ(
        schema.dump(),
        R"({"title":"Review","type":"object","properties":{)"
        R"("items":{"type":"array","items":{"title":"Verdict","type":"object","properties":{)"
        R"("item":{"type":"string","description":"The item"},"isTask":{"type":"boolean","description":"A task?"}},)"
        R"("required":["item","isTask"],"additionalProperties":false},"description":"One verdict per item","maxItems":3},)"
        R"("sources":{"type":"array","items":{"type":"integer"},"description":"Source numbers","maxItems":4}},)"
        R"("required":["items","sources"],"additionalProperties":false})");
}

TEST(GenerableTest, ReadsNestedRecordsAndIntegers) {
    const auto value =
        review(R"({"items": [{"item": "send quote", "isTask": true}, {"item": "it rained", "isTask": false}],
                                  "sources": [3, 1.0]})");
    ASSERT_TRUE(value);
    ASSERT_EQ(value->items.size(), 2);
    EXPECT_EQ(value->items[1].item, "it rained");
    EXPECT_FALSE(value->items[1].isTask);
    EXPECT_EQ(value->sources, (QList<int>{3, 1}));
}

TEST(GenerableTest, KeepsTheFirstOfTooManyElements) {
    const auto value = review(R"({"items": [{"item": "a", "isTask": true}, {"item": "b", "isTask": true},
                                            {"item": "c", "isTask": true}, {"item": "d", "isTask": true}],
                                  "sources": [1, 2, 3, 4, 5, 6]})");
    ASSERT_TRUE(value);
    ASSERT_EQ(value->items.size(), 3);
    EXPECT_EQ(value->items[2].item, "c");
    EXPECT_EQ(value->sources, (QList<int>{1, 2, 3, 4}));
}

TEST(GenerableTest, AnyMissingOrMistypedPartFailsTheWhole) {
    const char* bad[] = {
        R"({"items": [], "sources": [1.5]})",
        R"({"items": [], "sources": ["1"]})",
        R"({"items": [], "sources": [99999999999]})",
        R"({"items": [{"item": "a", "isTask": "yes"}], "sources": []})",
        R"({"items": [{"item": "a"}], "sources": []})",
        R"({"items": ["a"], "sources": []})",
        R"({"items": [{"item": "a", "isTask": true}, 7, {"item": "b", "isTask": true}, {"item": "c", "isTask": true}], "sources": []})",
        R"({"items": []})",
        R"({"items": {}, "sources": []})",
        R"([{"items": [], "sources": []}])",
        R"({"items": [], "sources": []} trailing)",
        R"()",
        R"(null)",
    };
    for (const char* json : bad) EXPECT_FALSE(review(json)) << json;
    EXPECT_TRUE(review("  \n{\"items\": [], \"sources\": [], \"extra\": 1}\n"));  // unknown keys are ignored
}

// Where in a reply the object is found, and what is never taken for it.
TEST(GenerableTest, AReplyIsReadAsItsObjectWhereverItIsWrapped) {
    struct Case {
        const char* reply;
        const char* item;  // nullptr: no content
    };
    const Case cases[] = {
        {R"(  {"item": "plain", "isTask": true}  )", "plain"},
        {"```json\n{\"item\": \"fenced\", \"isTask\": true}\n```", "fenced"},
        {"```JSON\r\n{\"item\": \"crlf\", \"isTask\": true}\r\n```", "crlf"},
        {"Here:\n```\n{\"item\": \"bare fence\", \"isTask\": true}\n```\nDone.", "bare fence"},
        {"```json\n{\"item\": \"first\", \"isTask\": true}\n```\n```json\n{\"item\": \"second\", \"isTask\": "
         "true}\n```",
         "first"},
        {"```json {\"item\": \"one line\", \"isTask\": false} ```", "one line"},
        {"The verdict is {\"item\": \"in prose\", \"isTask\": false}, as asked.", "in prose"},
        {"```json\n{\"item\": \"cut short\", \"isT", nullptr},
        {"```json\n[\"an array\"]\n```", nullptr},
        {"No JSON at all.", nullptr},
        {"} backwards {", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const auto content = GeneratedContent::fromReply(QString::fromUtf8(c.reply));
        const auto verdict = content ? Verdict::from(*content) : std::nullopt;
        if (c.item)
            EXPECT_EQ(verdict ? verdict->item : QString("none"), QString::fromUtf8(c.item)) << c.reply;
        else
            EXPECT_FALSE(content) << c.reply;
    }
    // The strict reader still takes only a whole object.
    EXPECT_FALSE(GeneratedContent::parse("```json\n{\"item\": \"x\", \"isTask\": true}\n```"));
}
