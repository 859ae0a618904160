// The crux record: its schema as the model is told it, and reading generated content into it.
#include <gtest/gtest.h>

#include "cleanup/CruxNotes.h"

TEST(CruxNotesTest, SchemaGivesTheGuidesAndLimitsInOrder) {
    const nlohmann::ordered_json schema = CruxNotes::schema().jsonSchema();
    EXPECT_EQ(CruxNotes::schema().name, QStringLiteral("CruxNotes"));
    std::vector<std::string> order;
    for (const auto& [name, field] : schema["properties"].items()) order.push_back(name);
    EXPECT_EQ(order, (std::vector<std::string>{"tldr", "points", "actions"}));
    EXPECT_EQ(schema["properties"]["tldr"]["description"],
              "The crux in one plain sentence: what this is and what matters most.");
    EXPECT_EQ(schema["properties"]["points"]["description"], "The key points, each a short phrase.");
    EXPECT_EQ(schema["properties"]["points"]["maxItems"], 4);
    EXPECT_EQ(schema["properties"]["actions"]["description"],
              "Anything the reader is asked to do or must act on, with any dates. Empty if none.");
    EXPECT_EQ(schema["properties"]["actions"]["maxItems"], 3);
}

TEST(CruxNotesTest, ReadsAllThreePropertiesOrNothing) {
    const nlohmann::json full = {{"tldr", "Lunch moved."},
                                 {"points", {"Friday", "Noon", "Cafe", "Bring cash", "Fifth"}},
                                 {"actions", {"Reply by Thursday"}}};
    const std::optional<CruxNotes> notes = CruxNotes::from(GeneratedContent(full));
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->points.size(), 4);  // the schema's limit, kept when an engine ignored it
    EXPECT_EQ(notes->actions, QStringList{"Reply by Thursday"});
    // Back to content: the same three properties in the same order.
    const nlohmann::ordered_json back = notes->content();
    EXPECT_EQ(back.begin().key(), "tldr");
    EXPECT_EQ(std::next(back.begin(), 2).key(), "actions");
    EXPECT_EQ(CruxNotes::from(GeneratedContent(nlohmann::json::parse(back.dump()))), notes);

    for (const char* broken : {"tldr", "points", "actions"}) {
        nlohmann::json missing = full;
        missing.erase(broken);
        EXPECT_EQ(CruxNotes::from(GeneratedContent(missing)), std::nullopt) << broken;
    }
    nlohmann::json mistyped = full;
    mistyped["actions"] = "none";
    EXPECT_EQ(CruxNotes::from(GeneratedContent(mistyped)), std::nullopt);
}
