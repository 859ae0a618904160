/*
 * Ties three records to the model's JSON: schema() describes the fields to ask for, and from()
 * reads a reply back, giving nothing when a field cannot be read. NotesDraft and ActionCheck also
 * turn themselves into JSON with content(). ActionVerdict is the element type inside ActionCheck,
 * both in the schema and in the reading. The key strings are repeated in these methods, so a
 * renamed key has to change in each of them together.
 */
#include "meetings/NotesRecords.h"

namespace {

// Each limit is used twice, in the schema sent to the model and in from(), so both stay in step
// when a number changes here.
constexpr int mostKeyPoints = 8;
constexpr int mostDecisions = 6;
constexpr int mostActions = 8;

nlohmann::ordered_json list(const QStringList& texts) {
    // Starting from an explicit array makes an empty list come out as []; a default JSON value
    // would stay null.
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const QString& text : texts) out.push_back(text.toStdString());
    return out;
}

}  // namespace

const Generable::Schema& NotesDraft::schema() {
    // The descriptions are prompt text: word for word.
    static const Generable::Schema schema{
        QStringLiteral("NotesDraft"),
        {Generable::text("title",
                         QStringLiteral("A short title for the meeting, 3 to 7 words, from what was discussed")),
         Generable::text("summary", QStringLiteral("What the meeting covered, in 2 to 5 plain sentences")),
         Generable::texts("keyPoints", QStringLiteral("The main points discussed"), mostKeyPoints),
         Generable::texts("decisions",
                          QStringLiteral("Things that were agreed or decided. Empty if none were clearly stated."),
                          mostDecisions),
         Generable::texts(
             "actions",
             QStringLiteral("Only tasks someone agreed to do, written as 'Who: task (by when)', e.g. 'Sam: "
                            "send the updated quote (by Friday)'. Not facts, not decisions, not things "
                            "already done. Use You for the speaker labelled You. Empty if none."),
             mostActions)}};
    return schema;
}

std::optional<NotesDraft> NotesDraft::from(const GeneratedContent& content) {
    auto title = content.text("title");
    auto summary = content.text("summary");
    auto keyPoints = content.texts("keyPoints", mostKeyPoints);
    auto decisions = content.texts("decisions", mostDecisions);
    auto actions = content.texts("actions", mostActions);
    // All or nothing: one unreadable field rejects the whole draft. The test is on the optionals,
    // not their contents, so an empty decisions list that was read still counts as present.
    if (!title || !summary || !keyPoints || !decisions || !actions) return std::nullopt;
    return NotesDraft{*title, *summary, *keyPoints, *decisions, *actions};
}

nlohmann::ordered_json NotesDraft::content() const {
    // The ordered type keeps the keys in the order they are assigned here, which is the schema's
    // order.
    nlohmann::ordered_json out;
    out["title"] = title.toStdString();
    out["summary"] = summary.toStdString();
    out["keyPoints"] = list(keyPoints);
    out["decisions"] = list(decisions);
    out["actions"] = list(actions);
    return out;
}

const Generable::Schema& ActionVerdict::schema() {
    static const Generable::Schema schema{
        QStringLiteral("ActionVerdict"),
        {Generable::text("item", QStringLiteral("The action item's text, copied exactly")),
         Generable::boolean("isTask",
                            QStringLiteral("true only if a specific person agreed, offered or was asked to do "
                                           "this after the meeting"))}};
    return schema;
}

std::optional<ActionVerdict> ActionVerdict::from(const GeneratedContent& content) {
    auto item = content.text("item");
    auto isTask = content.boolean("isTask");
    if (!item || !isTask) return std::nullopt;
    return ActionVerdict{*item, *isTask};
}

const Generable::Schema& ActionCheck::schema() {
    static const Generable::Schema schema{
        QStringLiteral("ActionCheck"),
        {Generable::records("items", ActionVerdict::schema(),
                            QStringLiteral("One verdict per numbered action item, in the same order"))}};
    return schema;
}

std::optional<ActionCheck> ActionCheck::from(const GeneratedContent& content) {
    // The number of verdicts is not compared with the number of actions here; realActions() does
    // that, as it knows how many were asked about.
    auto items = content.records<ActionVerdict>("items");
    if (!items) return std::nullopt;
    return ActionCheck{*items};
}

nlohmann::ordered_json ActionCheck::content() const {
    nlohmann::ordered_json out;
    // Set before the loop so that a check without verdicts still has an items array.
    out["items"] = nlohmann::ordered_json::array();
    // The pairs become one object per verdict, such as {"item": "Sam: send the quote", "isTask":
    // true}.
    for (const ActionVerdict& v : items) out["items"].push_back({{"item", v.item.toStdString()}, {"isTask", v.isTask}});
    return out;
}
