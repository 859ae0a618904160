#include "model/LocalModel.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <mutex>

#include "core/Clock.h"
#include "core/Http.h"
#include "core/Log.h"
#include "core/MainLoop.h"
#include "core/Settings.h"
#include "core/Workers.h"
#include "linux/process/ChildProcess.h"
#include "model/BuiltInEngine.h"
#include "model/PrivacyLedger.h"
#include "text/Characters.h"

namespace LocalModel {

namespace {

// The cached backend as one value read and written whole: -1 none, else the Backend.
std::atomic<int> cached{-1};

constexpr double builtInChatTimeout = 90;
constexpr double ollamaChatTimeout = 60;
constexpr double primeTimeout = 60;
constexpr double warmTimeout = 60;
constexpr double tagsTimeout = 1.5;
constexpr int errorBytesLogged = 300;

bool isApple() { return setting() == QLatin1String("apple"); }

QString join(const QString& base, const char* path) {
    QString url = base;
    if (!url.endsWith(QLatin1Char('/'))) url += QLatin1Char('/');
    return url + QLatin1String(path);
}

QByteArray body(const nlohmann::ordered_json& json) { return QByteArray::fromStdString(json.dump()); }

nlohmann::ordered_json messages(const QString& system, const QString& user) {
    return nlohmann::ordered_json::array(
        {{{"role", "system"}, {"content", system.toStdString()}}, {{"role", "user"}, {"content", user.toStdString()}}});
}

nlohmann::json parseObject(const QByteArray& bytes) {
    nlohmann::json value =
        nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, /*allow_exceptions=*/false);
    return value.is_object() ? value : nlohmann::json();
}

Http::Request builtInRequest(const QString& base, const nlohmann::ordered_json& json, double timeout) {
    Http::Request request;
    request.method = "POST";
    request.url = join(base, "v1/chat/completions");
    request.headers = {{"Content-Type", "application/json"},
                       {"Authorization", "Bearer " + BuiltInEngine::apiKey().toUtf8()}};
    request.body = body(json);
    request.timeout = timeout;
    return request;
}

Http::Request ollamaRequest(const char* path, const nlohmann::ordered_json& json, double timeout) {
    Http::Request request;
    request.method = "POST";
    request.url = join(ollamaBase(), path);
    // Without a type a JSON body goes out as a form, which a server may cap (the tests' stand-in at 8 KB).
    request.headers = {{"Content-Type", "application/json"}};
    request.body = body(json);
    request.timeout = timeout;
    return request;
}

std::mutex strangerLock;
QString strangerNoted;  // what the last look at Ollama's address found; empty when nothing was wrong

// Why Ollama's address is not used: a program of another account listens there, and would get every
// transcript. None when what listens there is this user's own (or nothing, or the address is not on
// this computer's loopback). Logged when it changes.
std::optional<QString> strangerAtOllama() {
    const QUrl url(ollamaBase());
    const QString host = url.host();
    std::optional<QString> found;
    if (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1"))
        for (const uid_t owner : ChildProcess::listenerOwners(url.port(80)))
            if (owner != ::getuid())
                found = QStringLiteral("a program of another account (user %1) listens at %2:%3")
                            .arg(owner)
                            .arg(host)
                            .arg(url.port(80));
    std::lock_guard guard(strangerLock);
    if (found.value_or(QString()) != strangerNoted && found)
        slog(QStringLiteral("local model: ") + *found + QStringLiteral("; Ollama is not used"));
    strangerNoted = found.value_or(QString());
    return found;
}

bool ollamaHasModel() {
    if (strangerAtOllama()) return false;
    Http::Request request;
    request.url = join(ollamaBase(), "api/tags");
    request.timeout = tagsTimeout;
    const Http::Reply reply = Http::send(request);
    if (!reply.delivered) return false;  // the status is not looked at, only the body
    return listsModel(reply.body, ollamaModel());
}

// Sends `request`, ended early by `stop` or by the program's quit: nobody waits for the answer then.
Http::Reply sendUntil(Http::Request request, std::stop_token stop) {
    std::stop_source either;
    std::stop_callback byCaller(stop, [&either] { either.request_stop(); });
    std::stop_callback byQuit(untilQuit(), [&either] { either.request_stop(); });
    request.stop = either.get_token();
    return Http::send(request);
}

std::optional<QString> builtInChat(const QString& system, const QString& user, int maxTokens, double temperature,
                                   const std::optional<nlohmann::ordered_json>& format, std::stop_token stop) {
    BuiltInEngine& engine = BuiltInEngine::shared();
    const std::optional<QString> base = engine.ensureRunning();
    if (!base) return std::nullopt;
    engine.touch();
    nlohmann::ordered_json json = {{"messages", messages(system, user)},
                                   {"temperature", temperature},
                                   {"max_tokens", maxTokens},
                                   {"stream", false},
                                   {"cache_prompt", true}};
    if (format) {
        json["response_format"] = {{"type", "json_schema"}, {"json_schema", {{"name", "answer"}, {"schema", *format}}}};
        // Some server builds ignore the schema inside "response_format" and answer unconstrained, but honour
        // it at the top level; newer builds take the same schema from "response_format", so both agree.
        json["json_schema"] = *format;
    }
    Http::Request request = builtInRequest(*base, json, builtInChatTimeout);
    const Http::Reply reply = sendUntil(std::move(request), stop);
    if (!reply.delivered) return std::nullopt;  // transport failures and time-outs are silent

    if (reply.status == 200) {
        const ChatAnswer answer = builtInAnswer(reply.body);
        if (answer.hasMessage) {
            engine.touch();
            return answer.content;
        }
    }
    const QByteArray head = reply.body.left(errorBytesLogged);
    const QString shown = QString::fromUtf8(head);
    // Bytes that are not valid UTF-8 (a character cut at the 300th byte included) are shown as "?".
    slog(QStringLiteral("built-in model error: ") + (shown.toUtf8() == head ? shown : QStringLiteral("?")));
    return std::nullopt;
}

std::optional<QString> ollamaChat(const QString& system, const QString& user, int maxTokens, double temperature,
                                  const std::optional<nlohmann::ordered_json>& format, std::stop_token stop) {
    if (strangerAtOllama()) return std::nullopt;  // it may have changed hands since the last check
    nlohmann::ordered_json json = {
        {"model", ollamaModel().toStdString()},
        {"stream", false},
        {"keep_alive", "30m"},
        {"messages", messages(system, user)},
        {"options", {{"temperature", temperature}, {"num_predict", maxTokens}, {"num_ctx", 8192}}}};
    if (format) json["format"] = *format;
    Http::Request request = ollamaRequest("api/chat", json, ollamaChatTimeout);
    const Http::Reply reply = sendUntil(std::move(request), stop);
    if (!reply.delivered) return std::nullopt;
    return ollamaAnswer(reply.body).content;
}

// The answer without wrapping quote marks and without a leading "Here is ...:" line.
QString cleanAnswer(QString text) {
    if (text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')) && Characters::count(text) > 2)
        text = Characters::dropFirstAndLast(text);
    const qsizetype feed = text.indexOf(QLatin1Char('\n'));
    if (feed >= 0) {
        const QString first = text.left(feed);
        if (first.toLower().startsWith(QLatin1String("here")) && first.endsWith(QLatin1Char(':')))
            text = text.mid(feed + 1).trimmed();
    }
    return text;
}

void setBackend(std::optional<Backend> value) { cached = value ? int(*value) : -1; }

}  // namespace

std::stop_token untilQuit() { return MainLoop::untilQuit(); }

namespace {

// The answer of a message object (anything else: no message).
ChatAnswer messageAnswer(const nlohmann::json& message) {
    ChatAnswer out;
    if (!message.is_object()) return out;
    out.hasMessage = true;
    const auto content = message.find("content");
    if (content != message.end() && content->is_string())
        out.content = QString::fromStdString(content->get<std::string>());
    return out;
}

}  // namespace

ChatAnswer builtInAnswer(const QByteArray& body) {
    const nlohmann::json answer = parseObject(body);
    const auto choices = answer.is_object() ? answer.find("choices") : answer.end();
    if (!answer.is_object() || choices == answer.end() || !choices->is_array() || choices->empty() ||
        !choices->front().is_object())
        return {};
    const auto message = choices->front().find("message");
    return message == choices->front().end() ? ChatAnswer{} : messageAnswer(*message);
}

ChatAnswer ollamaAnswer(const QByteArray& body) {
    const nlohmann::json answer = parseObject(body);
    if (!answer.is_object()) return {};
    const auto message = answer.find("message");
    return message == answer.end() ? ChatAnswer{} : messageAnswer(*message);
}

bool listsModel(const QByteArray& body, const QString& model) {
    const nlohmann::json json = parseObject(body);
    const auto models = json.is_object() ? json.find("models") : json.end();
    if (!json.is_object() || models == json.end() || !models->is_array()) return false;
    const std::string wanted = model.toStdString();
    // An entry of another shape is passed over: it hides none after it.
    return std::any_of(models->begin(), models->end(), [&](const nlohmann::json& entry) {
        if (!entry.is_object()) return false;
        const auto name = entry.find("name");
        return name != entry.end() && name->is_string() && name->get<std::string>() == wanted;
    });
}

QString backendName(Backend backend) {
    return backend == Backend::ollama ? QStringLiteral("ollama") : QStringLiteral("builtIn");
}

QString setting() {
    if (std::optional<QString> env = Settings::environment("PARLUNE_ENGINE")) return *env;
    // Set but empty still overrides the stored choice, and behaves as "auto".
    if (qEnvironmentVariableIsSet("PARLUNE_ENGINE")) return QString();
    return Settings::shared().string(QStringLiteral("engine"), QStringLiteral("auto"));
}

std::optional<Backend> backend() {
    const int value = cached.load();
    if (value < 0) return std::nullopt;
    return Backend(value);
}

void check() {
    const std::optional<Backend> old = backend();
    std::optional<Backend> now;
    if (!isApple()) {
        const bool canRun = BuiltInEngine::shared().canRun();
        if (setting() != QLatin1String("ollama") && canRun)
            now = Backend::builtIn;
        else if (ollamaHasModel())
            now = Backend::ollama;
        else if (canRun)
            now = Backend::builtIn;
    }
    setBackend(now);
    if (now != old) slog(QStringLiteral("local model: ") + (now ? backendName(*now) : QStringLiteral("not available")));
}

std::optional<QString> chat(const QString& system, const QString& user, int maxTokens, double temperature,
                            const std::optional<nlohmann::ordered_json>& format, std::stop_token stop) {
    const std::optional<Backend> chosen = backend();
    if (isApple() || !chosen) return std::nullopt;
    Clock& clock = Clock::shared();
    const double start = clock.monotonic();

    std::optional<QString> answer;
    if (*chosen == Backend::ollama) {
        answer = ollamaChat(system, user, maxTokens, temperature, format, stop);
    } else {
        answer = builtInChat(system, user, maxTokens, temperature, format, stop);
        if (!answer && !stop.stop_requested() && ollamaHasModel()) {
            slog(QStringLiteral("built-in model failed, trying Ollama"));
            answer = ollamaChat(system, user, maxTokens, temperature, format, stop);
        }
    }
    if (!answer) {
        slog(QStringLiteral("local model: no answer"));
        return std::nullopt;
    }
    QString text = answer->trimmed();
    PrivacyLedger::shared().recordLocal(system.toUtf8().size() + user.toUtf8().size() + text.toUtf8().size());
    text = cleanAnswer(text);
    slog(QString::asprintf("local model (%s) %.1fs, %d chars", qPrintable(backendName(*chosen)),
                           clock.monotonic() - start, Characters::count(text)));
    if (text.isEmpty()) return std::nullopt;
    return text;
}

void warm() {
    const std::optional<Backend> chosen = backend();
    if (isApple() || !chosen) return;
    if (*chosen == Backend::ollama) {
        const nlohmann::ordered_json json = {
            {"model", ollamaModel().toStdString()}, {"prompt", ""}, {"keep_alive", "30m"}};
        Http::Request request = ollamaRequest("api/generate", json, warmTimeout);
        request.stop = untilQuit();
        Workers::start([request] { Http::send(request); });
    } else {
        Workers::start([] { BuiltInEngine::shared().ensureRunning(); });
    }
}

void prime(const QString& system) {
    const std::optional<Backend> chosen = backend();
    if (isApple() || chosen != Backend::builtIn) return;
    Clock& clock = Clock::shared();
    const double start = clock.monotonic();
    const std::optional<QString> base = BuiltInEngine::shared().ensureRunning();
    if (!base) return;
    const nlohmann::ordered_json json = {{"messages", messages(system, QStringLiteral("Speech recognition text: "))},
                                         {"max_tokens", 1},
                                         {"cache_prompt", true},
                                         {"stream", false}};
    Http::send(builtInRequest(*base, json, primeTimeout));  // whatever comes back is ignored
    slog(QString::asprintf("primed %s in %.1fs", "builtIn", clock.monotonic() - start));
}

QString name() {
    const std::optional<Backend> chosen = backend();
    const QString here = QStringLiteral(" (on this computer)");
    if (isApple() || !chosen) return QStringLiteral("On-device model") + here;
    if (*chosen == Backend::ollama) return QStringLiteral("Qwen 2.5 via Ollama") + here;
    const std::optional<ModelChoice> model = BuiltInEngine::shared().installed();
    return (model ? model->name : QStringLiteral("Built-in model")) + here;
}

QString ollamaModel() { return QStringLiteral("qwen2.5:7b-instruct"); }

std::optional<QString> ollamaRefused() {
    std::lock_guard guard(strangerLock);
    if (strangerNoted.isEmpty()) return std::nullopt;
    return strangerNoted;
}

QString ollamaBase() {
    if (std::optional<QString> base = Settings::environment("PARLUNE_OLLAMA_BASE")) return *base;
    return QStringLiteral("http://127.0.0.1:11434/");
}

void resetForTests() { setBackend(std::nullopt); }

}  // namespace LocalModel
