/*
 * Wires each text tool to its cleanup function so that the slow work runs on a worker and the
 * answer comes back on the context object's thread. The tools share one helper for that trip,
 * while the engine check runs directly in the caller.
 */
#include "texttools/ToolPasses.h"

#include <QPointer>

#include "cleanup/CruxPass.h"
#include "cleanup/MassagePass.h"
#include "cleanup/ModelGate.h"
#include "cleanup/ProofreadPass.h"
#include "cleanup/TranslatePass.h"
#include "core/Workers.h"

namespace {
template <typename T>
void offLoop(QObject* context, std::function<std::optional<T>()> work, std::function<void(std::optional<T>)> done) {
    // Becomes null when the context is destroyed; the answer is then dropped and done is not
    // called.
    QPointer<QObject> guard(context);
    Workers::start([guard, work = std::move(work), done = std::move(done)] {
        std::optional<T> answer = work();
        if (!guard) return;
        // Queued, so done runs later from the event loop of the context's thread, not on the
        // worker.
        QMetaObject::invokeMethod(
            guard.data(), [done, answer] { done(answer); }, Qt::QueuedConnection);
    });
}
}  // namespace

ToolPasses ToolPasses::real(QObject* context) {
    ToolPasses passes;
    passes.proofread = [context](const QString& text, TextAnswer done) {
        offLoop<QString>(
            context, [text] { return Cleaner::proofread(text); }, std::move(done));
    };
    passes.crux = [context](const QString& text, std::function<void(std::optional<CruxNotes>)> done) {
        offLoop<CruxNotes>(
            context, [text] { return Cleaner::crux(text); }, std::move(done));
    };
    passes.massage = [context](const QString& text, const QList<Tone>& tones, const QStringList& words,
                               TextAnswer done) {
        // The arguments are captured by copy, since the caller's references may be gone by the
        // time the worker runs.
        offLoop<QString>(
            context, [=] { return Cleaner::massagePass(text, tones, Style::plain, words, true, false); },
            std::move(done));
    };
    passes.translate = [context](const QString& text, const QString& language, TextAnswer done) {
        offLoop<QString>(
            context, [=] { return Cleaner::translate(text, language); }, std::move(done));
    };
    passes.engineThere = [] { return Cleaner::modelGateOpen(); };
    return passes;
}
