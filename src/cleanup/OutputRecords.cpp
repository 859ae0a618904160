#include "cleanup/OutputRecords.h"

namespace {

// The field descriptions are prompt text: word for word.
const char* const guideCleanedText =
    "The transcript rewritten: fillers removed, self-corrections applied, punctuation fixed. Same meaning, same person speaking, nothing added.";
const char* const guideEditedText =
    "The text after applying the instruction. Only the text itself, no explanation or quotes.";
const char* const guideListItems =
    "The separate points, each one short, in the speaker's own words, in order";
const char* const guideBlankPicks =
    "For each numbered blank, in order: the choice that fills it best, copied exactly";
const char* const guideDoubtPicks =
    "For each numbered spot, in order: the letter of the version that makes most sense (A, B, C...)";
const char* const guideMassagedText =
    "The message rewritten in the requested tone, by the same person, with every fact kept.";
const char* const guideTranslatedText =
    "The text translated into the target language only.";

nlohmann::json textContent(const char* field, const QString& text) { return {{field, text.toStdString()}}; }

nlohmann::json textsContent(const char* field, const QStringList& texts) {
    nlohmann::json list = nlohmann::json::array();
    for (const QString& text : texts) list.push_back(text.toStdString());
    return {{field, list}};
}

}  // namespace

const Generable::Schema& CleanedText::schema() {
    static const Generable::Schema schema{QStringLiteral("CleanedText"), {Generable::text("text", guideCleanedText)}};
    return schema;
}

std::optional<CleanedText> CleanedText::from(const GeneratedContent& content) {
    std::optional<QString> text = content.text("text");
    if (!text) return std::nullopt;
    return CleanedText{*text};
}

nlohmann::json CleanedText::content() const { return textContent("text", text); }

const Generable::Schema& EditedText::schema() {
    static const Generable::Schema schema{QStringLiteral("EditedText"), {Generable::text("text", guideEditedText)}};
    return schema;
}

std::optional<EditedText> EditedText::from(const GeneratedContent& content) {
    std::optional<QString> text = content.text("text");
    if (!text) return std::nullopt;
    return EditedText{*text};
}

nlohmann::json EditedText::content() const { return textContent("text", text); }

const Generable::Schema& ListItems::schema() {
    static const Generable::Schema schema{QStringLiteral("ListItems"), {Generable::texts("items", guideListItems)}};
    return schema;
}

std::optional<ListItems> ListItems::from(const GeneratedContent& content) {
    std::optional<QStringList> items = content.texts("items");
    if (!items) return std::nullopt;
    return ListItems{*items};
}

nlohmann::json ListItems::content() const { return textsContent("items", items); }

const Generable::Schema& BlankPicks::schema() {
    static const Generable::Schema schema{QStringLiteral("BlankPicks"), {Generable::texts("picks", guideBlankPicks)}};
    return schema;
}

std::optional<BlankPicks> BlankPicks::from(const GeneratedContent& content) {
    std::optional<QStringList> picks = content.texts("picks");
    if (!picks) return std::nullopt;
    return BlankPicks{*picks};
}

nlohmann::json BlankPicks::content() const { return textsContent("picks", picks); }

const Generable::Schema& DoubtPicks::schema() {
    static const Generable::Schema schema{QStringLiteral("DoubtPicks"), {Generable::texts("picks", guideDoubtPicks)}};
    return schema;
}

std::optional<DoubtPicks> DoubtPicks::from(const GeneratedContent& content) {
    std::optional<QStringList> picks = content.texts("picks");
    if (!picks) return std::nullopt;
    return DoubtPicks{*picks};
}

nlohmann::json DoubtPicks::content() const { return textsContent("picks", picks); }

const Generable::Schema& MassagedText::schema() {
    static const Generable::Schema schema{QStringLiteral("MassagedText"), {Generable::text("text", guideMassagedText)}};
    return schema;
}

std::optional<MassagedText> MassagedText::from(const GeneratedContent& content) {
    std::optional<QString> text = content.text("text");
    if (!text) return std::nullopt;
    return MassagedText{*text};
}

nlohmann::json MassagedText::content() const { return textContent("text", text); }

const Generable::Schema& TranslatedText::schema() {
    static const Generable::Schema schema{QStringLiteral("TranslatedText"), {Generable::text("text", guideTranslatedText)}};
    return schema;
}

std::optional<TranslatedText> TranslatedText::from(const GeneratedContent& content) {
    std::optional<QString> text = content.text("text");
    if (!text) return std::nullopt;
    return TranslatedText{*text};
}

nlohmann::json TranslatedText::content() const { return textContent("text", text); }
