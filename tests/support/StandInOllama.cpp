#include "support/StandInOllama.h"

StandInOllama::StandInOllama(const QStringList& models) {
    listModels(models);
    replies({QStringLiteral("{}")});
    script(QStringLiteral("/api/generate"), {Answer::json({{"done", true}})});
    start();
}

StandInOllama::~StandInOllama() {
    if (installed_) qunsetenv("PARLUNE_OLLAMA_BASE");
}

void StandInOllama::install() {
    qputenv("PARLUNE_OLLAMA_BASE", base().toUtf8());
    installed_ = true;
}

void StandInOllama::listModels(const QStringList& models) {
    nlohmann::json list = nlohmann::json::array();
    for (const QString& name : models) list.push_back({{"name", name.toStdString()}, {"size", 4683087332LL}});
    script(QStringLiteral("/api/tags"), {Answer::json({{"models", list}})});
}

StandInServer::Answer StandInOllama::reply(const QString& content) {
    return Answer::json({{"model", "qwen2.5:7b-instruct"},
                         {"message", {{"role", "assistant"}, {"content", content.toStdString()}}},
                         {"done", true}});
}

void StandInOllama::replies(const QStringList& contents) {
    QList<Answer> answers;
    for (const QString& content : contents) answers.append(reply(content));
    script(QStringLiteral("/api/chat"), answers);
}
