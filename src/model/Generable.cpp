#include "model/Generable.h"

#include <climits>
#include <cmath>

namespace Generable {

namespace {
nlohmann::ordered_json typeSchema(const Type& type) {
    switch (type.kind) {
        case Kind::text:
            return {{"type", "string"}};
        case Kind::integer:
            return {{"type", "integer"}};
        case Kind::boolean:
            return {{"type", "boolean"}};
        case Kind::list: {
            nlohmann::ordered_json list = {{"type", "array"}};
            list["items"] = type.element ? typeSchema(*type.element) : nlohmann::ordered_json::object();
            return list;
        }
        case Kind::record:
            return type.record ? type.record->jsonSchema() : nlohmann::ordered_json::object();
    }
    return nlohmann::ordered_json::object();
}
}  // namespace

nlohmann::ordered_json Schema::jsonSchema() const {
    nlohmann::ordered_json properties = nlohmann::ordered_json::object();
    nlohmann::ordered_json required = nlohmann::ordered_json::array();
    for (const Field& field : fields) {
        nlohmann::ordered_json property = typeSchema(field.type);
        if (!field.description.isEmpty()) property["description"] = field.description.toStdString();
        if (field.type.kind == Kind::list && field.largestCount) property["maxItems"] = *field.largestCount;
        properties[field.name.toStdString()] = std::move(property);
        required.push_back(field.name.toStdString());
    }
    return {{"title", name.toStdString()},
            {"type", "object"},
            {"properties", std::move(properties)},
            {"required", std::move(required)},
            {"additionalProperties", false}};
}

Field text(const QString& name, const QString& description) { return {name, Type::text(), description, {}}; }

Field boolean(const QString& name, const QString& description) { return {name, Type::boolean(), description, {}}; }

Field texts(const QString& name, const QString& description, std::optional<int> largestCount) {
    return {name, Type::listOf(Type::text()), description, largestCount};
}

Field integers(const QString& name, const QString& description, std::optional<int> largestCount) {
    return {name, Type::listOf(Type::integer()), description, largestCount};
}

Field records(const QString& name, const Schema& element, const QString& description, std::optional<int> largestCount) {
    return {name, Type::listOf(Type::recordOf(element)), description, largestCount};
}

}  // namespace Generable

std::optional<GeneratedContent> GeneratedContent::parse(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    nlohmann::json value = nlohmann::json::parse(utf8.constData(), utf8.constData() + utf8.size(), nullptr,
                                                 /*allow_exceptions=*/false);
    if (!value.is_object()) return std::nullopt;  // also the "discarded" value of a parse error
    return GeneratedContent(std::move(value));
}

std::optional<GeneratedContent> GeneratedContent::fromReply(const QString& text) {
    if (auto content = parse(text)) return content;
    const QLatin1String fence("```");
    const qsizetype open = text.indexOf(fence);
    if (open >= 0) {
        // The opening fence's line may name a language ("```json"); the object starts on the next line.
        const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), open + fence.size());
        if (lineEnd >= 0) {
            const qsizetype close = text.indexOf(fence, lineEnd + 1);
            const QString inside = text.mid(lineEnd + 1, close < 0 ? -1 : close - lineEnd - 1);
            if (auto content = parse(inside)) return content;
        }
    }
    const qsizetype first = text.indexOf(QLatin1Char('{'));
    const qsizetype last = text.lastIndexOf(QLatin1Char('}'));
    if (first >= 0 && last > first) return parse(text.mid(first, last - first + 1));
    return std::nullopt;
}

const nlohmann::json* GeneratedContent::member(const char* name) const {
    if (!json_.is_object()) return nullptr;
    auto it = json_.find(name);
    return it == json_.end() ? nullptr : &*it;
}

std::optional<QString> GeneratedContent::text(const char* name) const {
    const nlohmann::json* value = member(name);
    if (!value || !value->is_string()) return std::nullopt;
    return QString::fromStdString(value->get<std::string>());
}

std::optional<bool> GeneratedContent::boolean(const char* name) const {
    const nlohmann::json* value = member(name);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

std::optional<QStringList> GeneratedContent::texts(const char* name, std::optional<int> largestCount) const {
    const nlohmann::json* list = member(name);
    if (!list || !list->is_array()) return std::nullopt;
    QStringList out;
    for (const auto& element : *list) {
        if (!element.is_string()) return std::nullopt;
        if (!largestCount || out.size() < *largestCount) out.append(QString::fromStdString(element.get<std::string>()));
    }
    return out;
}

namespace {
std::optional<int> integerValue(const nlohmann::json& value) {
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (n > std::uint64_t(INT_MAX)) return std::nullopt;
        return int(n);
    }
    if (value.is_number_integer()) {
        const auto n = value.get<std::int64_t>();
        if (n < INT_MIN || n > INT_MAX) return std::nullopt;
        return int(n);
    }
    if (value.is_number_float()) {  // 2.0 is the integer 2; 2.5 is not an integer
        const double d = value.get<double>();
        if (!std::isfinite(d) || d != std::floor(d) || d < INT_MIN || d > INT_MAX) return std::nullopt;
        return int(d);
    }
    return std::nullopt;
}
}  // namespace

std::optional<QList<int>> GeneratedContent::integers(const char* name, std::optional<int> largestCount) const {
    const nlohmann::json* list = member(name);
    if (!list || !list->is_array()) return std::nullopt;
    QList<int> out;
    for (const auto& element : *list) {
        std::optional<int> n = integerValue(element);
        if (!n) return std::nullopt;
        if (!largestCount || out.size() < *largestCount) out.append(*n);
    }
    return out;
}

std::optional<GeneratedContent> GeneratedContent::record(const char* name) const {
    const nlohmann::json* value = member(name);
    if (!value || !value->is_object()) return std::nullopt;
    return GeneratedContent(*value);
}
