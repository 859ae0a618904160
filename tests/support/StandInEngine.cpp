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
