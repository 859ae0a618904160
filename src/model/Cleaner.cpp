#include "model/Cleaner.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "core/Clock.h"
#include "core/Log.h"
#include "model/LocalModel.h"
#include "platform/OnDeviceModel.h"
#include "text/Characters.h"
#include "text/ScriptDrift.h"

namespace Cleaner {

namespace {

constexpr double quickLimit = 8;
constexpr double normalLimit = 15;
constexpr qint64 onDeviceBudget = 3000;
constexpr int defaultAllowance = 800;
// A pass that names no allowance gets what an answer in proportion to its prompt can need: a model
// that does not stop ends in proportion to what was said, never at a fixed large number.
constexpr int fewestLocalTokens = 128;
constexpr int mostLocalTokens = 1500;
constexpr int extraLocalTokens = 40;  // the JSON around the answer
constexpr double defaultLocalTemperature = 0.2;
constexpr double retryTemperature = 0.0;

const QString jsonLine = QStringLiteral("\nAnswer only with JSON matching the schema.");
const QString retryLine = QStringLiteral(
    "\nWrite every word of the answer in the same language as the text you were given. "
    "Answer only with JSON matching the schema.");

// The schema as the local engines get it: encoded, then read back as a JSON value; none if either fails.
std::optional<nlohmann::ordered_json> schemaObject(const Generable::Schema& schema) {
    const std::string encoded = schema.jsonSchema().dump();
    nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(encoded, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

int localTokens(std::optional<int> maxTokens, const QString& prompt) {
    // Up to one and a half tokens for each character asked about: a token is seldom less than a
    // character, in any script.
    if (!maxTokens)
        return int(std::clamp<qint64>(qint64(Characters::count(prompt)) * 3 / 2 + extraLocalTokens, fewestLocalTokens,
                                      mostLocalTokens));
    return int(std::min<qint64>(qint64(*maxTokens) + extraLocalTokens, std::numeric_limits<int>::max()));
}

using Content = std::optional<GeneratedContent>;

// The on-device model with a time limit.
Content tryOnDevice(double limit, const Generable::Schema& schema, const QString& instructions, const QString& prompt,
                    std::optional<double> temperature, std::optional<int> maxTokens, const detail::Accept& accept,
                    std::stop_token stop) {
    Content content;
    const bool ended = detail::race(
        limit,
        [&](std::stop_token inner) {
            content = detail::runApple(schema, instructions, prompt, temperature, maxTokens, accept, inner);
        },
        stop);
    return ended ? content : std::nullopt;
}

// The local leg: one chat, one retry when the reply drifted into another script.
Content tryLocal(const Generable::Schema& schema, const QString& instructions, const QString& prompt,
                 std::optional<double> temperature, std::optional<int> maxTokens, const detail::Accept& accept,
                 std::stop_token stop) {
    const std::optional<nlohmann::ordered_json> format = schemaObject(schema);
    const int tokens = localTokens(maxTokens, prompt);
    std::optional<QString> reply = LocalModel::chat(instructions + jsonLine, prompt, tokens,
                                                    temperature.value_or(defaultLocalTemperature), format, stop);
    if (!reply) return std::nullopt;
    const QString source = instructions + prompt;
    if (driftsScript(source, *reply)) {
        slog(QStringLiteral("local model drifted into another script; retrying"));
        reply = LocalModel::chat(instructions + retryLine, prompt, tokens, retryTemperature, format, stop);
        if (!reply || driftsScript(source, *reply)) return std::nullopt;
    }
    Content content = GeneratedContent::fromReply(*reply);
    if (!content || !accept(*content)) return std::nullopt;
    return content;
}

}  // namespace

qint64 sizeEstimate(const QString& instructions, const QString& prompt, std::optional<int> maxTokens) {
    const qint64 characters = qint64(Characters::count(instructions)) + Characters::count(prompt);
    return characters / 3 + (maxTokens ? qint64(*maxTokens) : qint64(defaultAllowance));
}

bool fitsOnDevice(const QString& instructions, const QString& prompt, std::optional<int> maxTokens) {
    return sizeEstimate(instructions, prompt, maxTokens) < onDeviceBudget;
}

namespace detail {

Content run(const Generable::Schema& schema, const QString& instructions, const QString& prompt,
            std::optional<double> temperature, std::optional<int> maxTokens, const Context& context,
            const Accept& accept) {
    const bool fits = fitsOnDevice(instructions, prompt, maxTokens);

    // Quick try: work that must answer quickly asks the on-device model first.
    if (context.fast && fits && OnDeviceModel::shared().available()) {
        Clock& clock = Clock::shared();
        const double start = clock.monotonic();
        if (Content content =
                tryOnDevice(quickLimit, schema, instructions, prompt, temperature, maxTokens, accept, context.stop))
            return content;
        if (context.stop.stop_requested()) return std::nullopt;
        slog(QString::asprintf("on-device model gave up after %.1fs; using the built-in model",
                               clock.monotonic() - start));
    }
    if (context.stop.stop_requested()) return std::nullopt;

    // Local leg: the engine choice and the cached backend are read as they stand now.
    if (LocalModel::setting() != QLatin1String("apple") && LocalModel::backend()) {
        if (Content content = tryLocal(schema, instructions, prompt, temperature, maxTokens, accept, context.stop))
            return content;
        slog(QStringLiteral("local model: falling back to the on-device model for ") + schema.name);
    }
    if (context.stop.stop_requested()) return std::nullopt;

    // Normal try.
    if (!fits) {
        slog(QStringLiteral("too long for the on-device model: ") + schema.name + QStringLiteral(" skipped"));
        return std::nullopt;
    }
    return tryOnDevice(normalLimit, schema, instructions, prompt, temperature, maxTokens, accept, context.stop);
}

bool race(double seconds, const std::function<void(std::stop_token)>& operation, std::stop_token caller) {
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        bool ended = false;    // the operation returned
        bool expired = false;  // the limit passed, or the caller stopped
    };
    auto state = std::make_shared<State>();
    auto finish = [state](bool operationEnded) {
        {
            std::lock_guard guard(state->mutex);
            (operationEnded ? state->ended : state->expired) = true;
        }
        state->wake.notify_all();
    };

    std::stop_source source;
    std::thread worker([&operation, token = source.get_token(), finish] {
        operation(token);
        finish(true);
    });
    Timer timer = Clock::shared().after(seconds, [finish] { finish(false); });
    bool ended;
    {
        std::stop_callback onCallerStop(caller, [finish] { finish(false); });
        // At quit the answer would come to nobody: the write-up goes on without it and ends.
        std::stop_callback onQuit(LocalModel::untilQuit(), [finish] { finish(false); });
        std::unique_lock lock(state->mutex);
        state->wake.wait(lock, [&] { return state->ended || state->expired; });
        ended = state->ended;
    }
    timer.cancel();
    source.request_stop();
    worker.join();  // the other side is always awaited, never abandoned
    return ended;
}

Content runApple(const Generable::Schema& schema, const QString& instructions, const QString& prompt,
                 std::optional<double> temperature, std::optional<int> maxTokens, const Accept& accept,
                 std::stop_token stop) {
    OnDeviceModel& model = OnDeviceModel::shared();
    if (!model.available()) return std::nullopt;
    OnDeviceRequest request{instructions, prompt, schema.jsonSchema(), temperature, maxTokens};
    const OnDeviceAnswer answer = model.respond(request, stop);
    QString error = answer.error;
    if (answer.content) {
        if (answer.content->is_object()) {
            GeneratedContent content(*answer.content);
            if (accept(content)) return content;
        }
        error = QStringLiteral("the answer does not match the schema");
    }
    slog(QStringLiteral("model error ") + schema.name + QStringLiteral(": ") + error);
    return std::nullopt;
}

}  // namespace detail

}  // namespace Cleaner
