#pragma once
// The output types of the model runner. Each type says once what it is: its name, its schema (fields with
// name, kind, description and, for lists, a largest count) and how it is built from the JSON content a
// model generated. The runner, the local engines and the on-device model all read a type only this way.
//
//   struct CleanedText {
//       QString text;
//       static const Generable::Schema& schema();          // name "CleanedText", one text field
//       static std::optional<CleanedText> from(const GeneratedContent& content);
//   };
#include <QList>
#include <QString>
#include <QStringList>
#include <concepts>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace Generable {

struct Schema;

enum class Kind { text, integer, boolean, list, record };

// The kind of a field's value; a list names the kind of its elements, a record its schema.
struct Type {
    Kind kind = Kind::text;
    std::shared_ptr<const Type> element;   // for lists
    std::shared_ptr<const Schema> record;  // for records

    static Type text() { return {Kind::text, nullptr, nullptr}; }
    static Type integer() { return {Kind::integer, nullptr, nullptr}; }
    static Type boolean() { return {Kind::boolean, nullptr, nullptr}; }
    static Type listOf(const Type& element) { return {Kind::list, std::make_shared<Type>(element), nullptr}; }
    static Type recordOf(const Schema& schema) { return {Kind::record, nullptr, std::make_shared<Schema>(schema)}; }
};

struct Field {
    QString name;
    Type type;
    QString description;              // shown to the model: it guides what the field holds
    std::optional<int> largestCount;  // for lists: at most this many elements
};

struct Schema {
    QString name;  // the type's name, also the name the log lines print
    std::vector<Field> fields;

    // The schema as a JSON Schema object, the form both local engines accept as an answer format: fields
    // in declaration order, every field required, no others allowed, descriptions kept.
    nlohmann::ordered_json jsonSchema() const;
};

// Field builders, so a type's schema reads as a list of its fields.
Field text(const QString& name, const QString& description);
Field boolean(const QString& name, const QString& description);
Field texts(const QString& name, const QString& description, std::optional<int> largestCount = {});
Field integers(const QString& name, const QString& description, std::optional<int> largestCount = {});
Field records(const QString& name, const Schema& element, const QString& description,
              std::optional<int> largestCount = {});

}  // namespace Generable

// What a model generated: one JSON object, read field by field. Every reader gives none when the field is
// missing or holds another kind of value; the type's conversion then fails as a whole.
class GeneratedContent {
public:
    explicit GeneratedContent(nlohmann::json object) : json_(std::move(object)) {}

    // A reply's text read as generated content: it must be one JSON object (white space around it is
    // allowed, nothing else). None for anything else.
    static std::optional<GeneratedContent> parse(const QString& text);
    // A model's reply read as generated content. An engine that answered without its schema may wrap the
    // object in a Markdown code fence or in a sentence: the whole reply as one object, else the object in
    // its first code fence, else the text from its first "{" to its last "}". None when none of them is.
    static std::optional<GeneratedContent> fromReply(const QString& text);

    const nlohmann::json& json() const { return json_; }

    std::optional<QString> text(const char* name) const;
    std::optional<bool> boolean(const char* name) const;
    // Lists keep at most `largestCount` elements (the first ones) when a count is given: the model was
    // told the limit, and the reader keeps the promise when an engine did not.
    std::optional<QStringList> texts(const char* name, std::optional<int> largestCount = {}) const;
    std::optional<QList<int>> integers(const char* name, std::optional<int> largestCount = {}) const;
    std::optional<GeneratedContent> record(const char* name) const;

    template <class T>
    std::optional<QList<T>> records(const char* name, std::optional<int> largestCount = {}) const {
        const nlohmann::json* list = member(name);
        if (!list || !list->is_array()) return std::nullopt;
        QList<T> out;
        for (const auto& element : *list) {
            if (!element.is_object()) return std::nullopt;
            std::optional<T> value = T::from(GeneratedContent(element));
            if (!value) return std::nullopt;
            if (!largestCount || out.size() < *largestCount) out.append(std::move(*value));
        }
        return out;
    }

private:
    const nlohmann::json* member(const char* name) const;
    nlohmann::json json_;
};

// A type the runner can ask for.
template <class T>
concept GenerableType = requires(const GeneratedContent& content) {
    { T::schema() } -> std::same_as<const Generable::Schema&>;
    { T::from(content) } -> std::same_as<std::optional<T>>;
};
