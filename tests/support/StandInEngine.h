#pragma once
// A stand-in for the built-in engine's HTTP interface: "health" answers 200, "v1/chat/completions"
// answers from a script of reply texts in the chat-completions shape. Every request is recorded.
#include <QStringList>

#include "support/StandInServer.h"

class StandInEngine : public StandInServer {
public:
    StandInEngine();

    // Chat replies, one per request, the last repeated: each text becomes the first choice's content.
    void replies(const QStringList& contents);
    static Answer reply(const QString& content);

    // Refuses, with 401, every request but "health" that does not carry "Bearer <key>".
    void requireKey(const QString& key);

    // Behaves as the server builds that ignore the schema inside a "json_schema" response format: a chat
    // whose schema comes only there is answered `unconstrained` in place of its scripted reply. A schema
    // at the top level ("json_schema") or in a "json_object" response format is honoured. Call after
    // requireKey, before the first request.
    void ignoreResponseFormatSchema(const QString& unconstrained);
};
