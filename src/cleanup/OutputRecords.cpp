#include "cleanup/OutputRecords.h"

namespace {

// The field descriptions are prompt text: word for word.
const char* const guideCleanedText =
    "The transcript rewritten: fillers removed, self-corrections applied, punctuation fixed. Same meaning, same person "
    "speaking, nothing added.";
const char* const guideEditedText =
    "The text after applying the instruction. Only the text itself, no explanation or quotes.";
const char* const guideListItems = "The separate points, each one short, in the speaker's own words, in order";
const char* const guideBlankPicks = "For each numbered blank, in order: the choice that fills it best, copied exactly";
const char* const guideDoubtPicks =
    "For each numbered spot, in order: the letter of the version that makes most sense (A, B, C...)";
const char* const guideMassagedText =
    "The message rewritten in the requested tone, by the same person, with every fact kept.";
const char* const guideTranslatedText = "The text translated into the target language only.";

// One text field, or one list of texts, under `field`.
Generable::Schema textSchema(const char* name, const char* field, const char* guide) {
    return {QString::fromLatin1(name), {Generable::text(field, guide)}};
}
Generable::Schema textsSchema(const char* name, const char* field, const char* guide) {
    return {QString::fromLatin1(name), {Generable::texts(field, guide)}};
}

template <class Record>
std::optional<Record> readText(const GeneratedContent& content, const char* field) {
    std::optional<QString> text = content.text(field);
    if (!text) return std::nullopt;
    return Record{*text};
}
template <class Record>
std::optional<Record> readTexts(const GeneratedContent& content, const char* field) {
    std::optional<QStringList> texts = content.texts(field);
    if (!texts) return std::nullopt;
    return Record{*texts};
}

nlohmann::json textContent(const char* field, const QString& text) { return {{field, text.toStdString()}}; }
nlohmann::json textsContent(const char* field, const QStringList& texts) {
    nlohmann::json list = nlohmann::json::array();
    for (const QString& text : texts) list.push_back(text.toStdString());
    return {{field, list}};
}

}  // namespace

const Generable::Schema& CleanedText::schema() {
    static const Generable::Schema schema = textSchema("CleanedText", "text", guideCleanedText);
    return schema;
}
std::optional<CleanedText> CleanedText::from(const GeneratedContent& content) {
    return readText<CleanedText>(content, "text");
}
nlohmann::json CleanedText::content() const { return textContent("text", text); }

const Generable::Schema& EditedText::schema() {
    static const Generable::Schema schema = textSchema("EditedText", "text", guideEditedText);
    return schema;
}
std::optional<EditedText> EditedText::from(const GeneratedContent& content) {
    return readText<EditedText>(content, "text");
}
nlohmann::json EditedText::content() const { return textContent("text", text); }

const Generable::Schema& ListItems::schema() {
    static const Generable::Schema schema = textsSchema("ListItems", "items", guideListItems);
    return schema;
}
std::optional<ListItems> ListItems::from(const GeneratedContent& content) {
    return readTexts<ListItems>(content, "items");
}
nlohmann::json ListItems::content() const { return textsContent("items", items); }

const Generable::Schema& BlankPicks::schema() {
    static const Generable::Schema schema = textsSchema("BlankPicks", "picks", guideBlankPicks);
    return schema;
}
std::optional<BlankPicks> BlankPicks::from(const GeneratedContent& content) {
    return readTexts<BlankPicks>(content, "picks");
}
nlohmann::json BlankPicks::content() const { return textsContent("picks", picks); }

const Generable::Schema& DoubtPicks::schema() {
    static const Generable::Schema schema = textsSchema("DoubtPicks", "picks", guideDoubtPicks);
    return schema;
}
std::optional<DoubtPicks> DoubtPicks::from(const GeneratedContent& content) {
    return readTexts<DoubtPicks>(content, "picks");
}
nlohmann::json DoubtPicks::content() const { return textsContent("picks", picks); }

const Generable::Schema& MassagedText::schema() {
    static const Generable::Schema schema = textSchema("MassagedText", "text", guideMassagedText);
    return schema;
}
std::optional<MassagedText> MassagedText::from(const GeneratedContent& content) {
    return readText<MassagedText>(content, "text");
}
nlohmann::json MassagedText::content() const { return textContent("text", text); }

const Generable::Schema& TranslatedText::schema() {
    static const Generable::Schema schema = textSchema("TranslatedText", "text", guideTranslatedText);
    return schema;
}
std::optional<TranslatedText> TranslatedText::from(const GeneratedContent& content) {
    return readText<TranslatedText>(content, "text");
}
nlohmann::json TranslatedText::content() const { return textContent("text", text); }
