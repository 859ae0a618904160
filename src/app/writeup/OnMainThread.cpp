#include "app/writeup/OnMainThread.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <future>

#include "core/MainLoop.h"

namespace {
std::atomic<bool> stopping{false};
}

void OnMainThread::stop() { stopping = true; }

bool OnMainThread::quitting() { return stopping; }

void OnMainThread::run(const std::function<void()>& work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    if (stopping) return;
    // Not a blocking connection: at quit the event loop ends with this call still queued, and the
    // caller must not wait for it then. The queued call checks the flag on the event loop's thread, where
    // it is set, so it never touches the caller's values once the caller gave up waiting.
    auto finished = std::make_shared<std::promise<void>>();
    std::future<void> ready = finished->get_future();
    const bool posted = MainLoop::post([&work, finished] {
        if (!stopping) work();
        finished->set_value();
    });
    if (!posted) return;  // the application object is going
    while (ready.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
        if (stopping) return;
}

void OnMainThread::showIfCurrent(int job, const QString& text, Tint tint, bool sweeping, bool massaging) {
    run([&] { steps_.showIfCurrent(job, text, tint, sweeping, massaging); });
}
void OnMainThread::nothingHeard(int job) {
    run([&] { steps_.nothingHeard(job); });
}
void OnMainThread::notTranscribed(int job, bool kept) {
    run([&] { steps_.notTranscribed(job, kept); });
}
void OnMainThread::wordTaught(int job, const QString& word) {
    run([&] { steps_.wordTaught(job, word); });
}
void OnMainThread::todoAdded(int job, const QString& text, const QString& day) {
    run([&] { steps_.todoAdded(job, text, day); });
}
void OnMainThread::editLast(int job, const VoiceCommand::LastEdit& edit, const std::optional<RunningApp>& app) {
    run([&] { steps_.editLast(job, edit, app); });
}
bool OnMainThread::trusted() {
    bool answer = false;
    run([&] { answer = steps_.trusted(); });
    return answer;
}
void OnMainThread::copySelected(std::function<void(std::optional<QString>)> done) {
    // The copy finishes later on the event loop; `done` is called from there.
    run([&] { steps_.copySelected(std::move(done)); });
}
void OnMainThread::crux(int job, const QString& selection, const std::optional<RunningApp>& app) {
    run([&] { steps_.crux(job, selection, app); });
}
void OnMainThread::proofread(int job, const QString& selection, const std::optional<RunningApp>& app,
                             const QString& spoken) {
    run([&] { steps_.proofread(job, selection, app, spoken); });
}
void OnMainThread::commandResult(int job, const std::optional<RunningApp>& app, const QString& selection,
                                 const QString& result) {
    run([&] { steps_.commandResult(job, app, selection, result); });
}
void OnMainThread::commandFailed(int job, const QString& selection) {
    run([&] { steps_.commandFailed(job, selection); });
}
void OnMainThread::shortcut(int job, const std::optional<RunningApp>& app, bool targetIsSelf, const Snippet& snippet) {
    run([&] { steps_.shortcut(job, app, targetIsSelf, snippet); });
}
bool OnMainThread::deliver(const DeliveryInputs& delivery) {
    bool typed = false;
    run([&] { typed = steps_.deliver(delivery); });
    return typed;
}

bool OnMainThread::inPasswordField(const std::optional<RunningApp>& app, bool targetIsSelf) {
    bool answer = false;
    run([&] { answer = steps_.inPasswordField(app, targetIsSelf); });
    return answer;
}

void OnMainThread::notTypedIntoPassword(int job, const QString& text, const std::optional<RunningApp>& app) {
    run([&] { steps_.notTypedIntoPassword(job, text, app); });
}

void OnMainThread::screenWordsTyped(int job, const MirrorScan& scan, const QString& typed) {
    run([&] { steps_.screenWordsTyped(job, scan, typed); });
}

void OnMainThread::fixBar(const FixBarInputs& in) {
    run([&] { steps_.fixBar(in); });
}
