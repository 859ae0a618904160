#pragma once
// A stand-in for the Ollama service: "api/tags" lists the models it was given, "api/chat" answers from a
// script of reply texts, "api/generate" (the warm-up) answers done. Every request is recorded.
#include <QStringList>

#include "support/StandInServer.h"

class StandInOllama : public StandInServer {
public:
    // Lists `models` under "api/tags" (the program's model by default) and answers chats with "{}".
    explicit StandInOllama(const QStringList& models = {QStringLiteral("qwen2.5:7b-instruct")});

    void listModels(const QStringList& models);
    // Chat replies, one per request, the last repeated: each text becomes the answer's message content.
    void replies(const QStringList& contents);
    static Answer reply(const QString& content);

    // Points the program at this server (PARLUNE_OLLAMA_BASE) for the server's lifetime.
    void install();
    ~StandInOllama() override;

private:
    bool installed_ = false;
};
