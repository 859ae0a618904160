#include "support/StandInEngine.h"

StandInEngine::StandInEngine() {
    script(QStringLiteral("/health"), {Answer::json({{"status", "ok"}})});
    replies({QStringLiteral("{}")});
    start();
}

StandInServer::Answer StandInEngine::reply(const QString& content) {
    return Answer::json(
        {{"object", "chat.completion"},
         {"choices", nlohmann::json::array({{{"index", 0},
                                             {"message", {{"role", "assistant"}, {"content", content.toStdString()}}},
                                             {"finish_reason", "stop"}}})}});
}

void StandInEngine::replies(const QStringList& contents) {
    QList<Answer> answers;
    for (const QString& content : contents) answers.append(reply(content));
    script(QStringLiteral("/v1/chat/completions"), answers);
}

void StandInEngine::requireKey(const QString& key) {
    gate = [wanted = "Bearer " + key](const Recorded& request) -> std::optional<Answer> {
        if (request.path == "/health" || request.headers.value("authorization") == wanted) return std::nullopt;
        return Answer::json({{"error", {{"code", 401}, {"message", "Invalid API Key"}}}}, 401);
    };
}

void StandInEngine::ignoreResponseFormatSchema(const QString& unconstrained) {
    gate = [earlier = gate, answer = reply(unconstrained)](const Recorded& request) -> std::optional<Answer> {
        if (earlier)
            if (std::optional<Answer> refused = earlier(request)) return refused;
        if (request.path != "/v1/chat/completions") return std::nullopt;
        const nlohmann::json body = request.json();
        if (!body.is_object()) return answer;
        const auto top = body.find("json_schema");
        if (top != body.end() && top->is_object()) return std::nullopt;
        const auto format = body.find("response_format");
        if (format != body.end() && format->is_object() && format->value("type", "") == "json_object" &&
            format->contains("schema"))
            return std::nullopt;
        return answer;
    };
}
