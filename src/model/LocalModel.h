#pragma once
// Which local language-model engine answers, and chat with it: the built-in engine (a loopback server the
// program runs itself) or Ollama (a local service at 127.0.0.1:11434). The engine choice "apple" tells
// every operation here to stand aside. All blocking calls are for worker threads.
#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <stop_token>

namespace LocalModel {

enum class Backend { builtIn, ollama };

// "builtIn" or "ollama", as the log lines print them.
QString backendName(Backend backend);

// The engine choice: PARLUNE_ENGINE when it is set (even empty), else the `engine` setting, else "auto".
// Only "apple" and "ollama" mean anything; every other text behaves as "auto".
QString setting();

// The local engine found by the last check; none when no local engine can answer. Read from any thread.
std::optional<Backend> backend();

// Works out which local engine can answer and keeps it in `backend()`; logs a change. Blocking.
void check();

// One chat (a system and a user message) on the cached backend; the answer text cleaned of quotes and a
// leading "Here is..." line, or none. `format` is the answer's JSON Schema, sent as the required format.
// Blocking; `stop` ends it early.
std::optional<QString> chat(const QString& system, const QString& user, int maxTokens, double temperature,
                            const std::optional<nlohmann::ordered_json>& format = std::nullopt,
                            std::stop_token stop = {});

// Starts loading the engine in use, without waiting. Returns at once.
void warm();
// Ended when the program quits, so a model call nobody will wait for never holds up the quit.
std::stop_token untilQuit();

// Sends the clean-up instructions to the built-in engine ahead of a dictation so it caches them. Blocking.
void prime(const QString& system);

// The display name of the engine in use, for the settings page.
QString name();

// Ollama's fixed model and its base address ("http://127.0.0.1:11434/"; PARLUNE_OLLAMA_BASE, when set,
// points it elsewhere, which the tests' stand-in server uses).
QString ollamaModel();
QString ollamaBase();
// Why the last look at Ollama's address did not use it (another account's program listens there);
// none when nothing was wrong.
std::optional<QString> ollamaRefused();

// The engines' answers, read so that no value of any field can throw. A chat answer: whether it carries a
// message at all, and the message's text when that is text. The built-in engine answers as
// {"choices":[{"message":{"content":...}}]}, Ollama as {"message":{"content":...}}.
struct ChatAnswer {
    bool hasMessage = false;
    std::optional<QString> content;
};
ChatAnswer builtInAnswer(const QByteArray& body);
ChatAnswer ollamaAnswer(const QByteArray& body);
// True when Ollama's model list ({"models":[{"name":...}, ...]}) names `model`.
bool listsModel(const QByteArray& body, const QString& model);

// Forgets the cached backend, as at launch (tests).
void resetForTests();

}  // namespace LocalModel
