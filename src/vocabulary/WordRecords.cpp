/*
 * Describes the three answers asked of the model and reads them back into plain structs. Each
 * schema() builds its description once and returns the same object from then on, and the matching
 * from() reads the fields by the same names, so a name or limit changed in one has to change in
 * the other. An answer lacking a needed field gives nullopt, not a half-filled struct.
 */
#include "vocabulary/WordRecords.h"

const Generable::Schema& WordIdeas::schema() {
    static const Generable::Schema schema{
        QStringLiteral("WordIdeas"),
        {Generable::texts(QStringLiteral("alternatives"),
                          QStringLiteral("Two to four stronger, more precise single words or short phrases that could "
                                         "replace the weak word in this speaker's sentences."),
                          4)}};
    return schema;
}

std::optional<WordIdeas> WordIdeas::from(const GeneratedContent& content) {
    std::optional<QStringList> list = content.texts("alternatives", 4);
    if (!list) return std::nullopt;
    return WordIdeas{*list};
}

const Generable::Schema& TopicWordRecord::schema() {
    static const Generable::Schema schema{
        QStringLiteral("TopicWord"),
        {Generable::text(QStringLiteral("word"), QStringLiteral("One precise English word (not a name), lower case.")),
         Generable::text(QStringLiteral("meaning"), QStringLiteral("Its meaning in under ten plain words.")),
         Generable::text(QStringLiteral("example"),
                         QStringLiteral("One short natural sentence using it, in this speaker's world."))}};
    return schema;
}

std::optional<TopicWordRecord> TopicWordRecord::from(const GeneratedContent& content) {
    const std::optional<QString> word = content.text("word");
    const std::optional<QString> meaning = content.text("meaning");
    const std::optional<QString> example = content.text("example");
    if (!word || !meaning || !example) return std::nullopt;
    // The inner braces build the TopicWord, the outer ones the record around it.
    return TopicWordRecord{{*word, *meaning, *example}};
}

const Generable::Schema& TopicWords::schema() {
    // Calling TopicWordRecord::schema() here, on first use, has the nested schema built before
    // this one refers to it.
    static const Generable::Schema schema{
        QStringLiteral("TopicWords"),
        {Generable::records(QStringLiteral("words"), TopicWordRecord::schema(),
                            QStringLiteral("Useful, precise words this speaker does not already use."), 6)}};
    return schema;
}

std::optional<TopicWords> TopicWords::from(const GeneratedContent& content) {
    std::optional<QList<TopicWordRecord>> records = content.records<TopicWordRecord>("words", 6);
    if (!records) return std::nullopt;
    TopicWords out;
    // Unwraps the records into plain TopicWord values, the type VocabStore::setSuggestions()
    // takes.
    for (const TopicWordRecord& r : *records) out.words.append(r.word);
    return out;
}
