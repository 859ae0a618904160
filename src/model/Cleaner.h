#pragma once
// The one road to a language model. A pass asks `Cleaner::run<T>` for a typed answer; the runner picks the
// engine (the on-device model, the local engine of LocalModel), keeps requests within the on-device
// model's size budget and time limits, reads a local engine's JSON reply as a T, retries once when a local
// engine drifts into another script, and falls back from engine to engine. It never throws: nothing
// comes back when no engine gave a usable answer, and the log says why.
//
// Every call blocks its thread until it has an answer or gives up: call it from a worker thread, never
// from the event loop, whose timers carry the on-device time limits.
#include <QString>
#include <functional>
#include <optional>
#include <stop_token>

#include "model/Generable.h"

namespace Cleaner {

// What a piece of work hands to every model call it makes. `fast` asks for the quick on-device try ahead
// of the local engines (the groom pass sets it when a dictation is waiting for it); `stop` ends the
// waits early when the work is no longer wanted. A call made without one is neither fast nor stoppable.
struct Context {
    bool fast = false;
    std::stop_token stop;
};

// The context of work that must answer quickly.
inline Context fast(std::stop_token stop = {}) { return Context{true, std::move(stop)}; }

// The on-device model's size budget: (characters of instructions and prompt) / 3 + the answer allowance
// (800 when none is given). Below 3000 the request fits.
qint64 sizeEstimate(const QString& instructions, const QString& prompt, std::optional<int> maxTokens);
bool fitsOnDevice(const QString& instructions, const QString& prompt, std::optional<int> maxTokens);

namespace detail {
// Whether generated content converts to the type asked for.
using Accept = std::function<bool(const GeneratedContent&)>;

// The content of the first usable answer, which `accept` took.
std::optional<GeneratedContent> run(const Generable::Schema& schema, const QString& instructions, const QString& prompt,
                                    std::optional<double> temperature, std::optional<int> maxTokens,
                                    const Context& context, const Accept& accept);

// Runs `operation` on a thread of its own against `seconds` on the shared clock; true when the operation
// ended first. Either way the operation is asked to stop and has ended when this returns.
bool race(double seconds, const std::function<void(std::stop_token)>& operation, std::stop_token caller);

// One on-device request of the schema's type, checked by `accept`; logs its own failure.
std::optional<GeneratedContent> runApple(const Generable::Schema& schema, const QString& instructions,
                                         const QString& prompt, std::optional<double> temperature,
                                         std::optional<int> maxTokens, const Accept& accept, std::stop_token stop);
}  // namespace detail

// Races `operation` against `seconds`: its value when it gives one first, none when the limit comes first
// (the operation is then stopped and awaited) or when it gives none. Writes no log line.
template <class T>
std::optional<T> withTimeout(double seconds, const std::function<std::optional<T>(std::stop_token)>& operation,
                             std::stop_token caller = {}) {
    std::optional<T> result;
    if (!detail::race(
            seconds, [&](std::stop_token stop) { result = operation(stop); }, caller))
        return std::nullopt;
    return result;
}

// One question to the on-device model, with the temperature and allowance as given (absent stays absent).
template <GenerableType T>
std::optional<T> runApple(const QString& instructions, const QString& prompt, std::optional<double> temperature,
                          std::optional<int> maxTokens, std::stop_token stop = {}) {
    const std::optional<GeneratedContent> content = detail::runApple(
        T::schema(), instructions, prompt, temperature, maxTokens,
        [](const GeneratedContent& generated) { return T::from(generated).has_value(); }, stop);
    return content ? T::from(*content) : std::nullopt;
}

// The typed answer of instructions and prompt, or none.
template <GenerableType T>
std::optional<T> run(const QString& instructions, const QString& prompt, std::optional<double> temperature = {},
                     std::optional<int> maxTokens = {}, const Context& context = {}) {
    const std::optional<GeneratedContent> content =
        detail::run(T::schema(), instructions, prompt, temperature, maxTokens, context,
                    [](const GeneratedContent& generated) { return T::from(generated).has_value(); });
    return content ? T::from(*content) : std::nullopt;
}

}  // namespace Cleaner
