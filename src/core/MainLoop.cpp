#include "core/MainLoop.h"

#include <QCoreApplication>
#include <mutex>

namespace {

std::mutex lock;
bool open = false;  // an application object exists and is not yet being destroyed

std::stop_source& quitSource() {
    static std::stop_source source;
    return source;
}

void closeLoop() {
    std::lock_guard guard(lock);
    open = false;
}

// Runs as each application object is made; its post routine runs first thing in its destruction.
void openLoop() {
    {
        std::lock_guard guard(lock);
        open = true;
    }
    qAddPostRoutine(closeLoop);
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { quitSource().request_stop(); });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(openLoop)

namespace MainLoop {

bool post(std::function<void()> work) {
    std::lock_guard guard(lock);
    QCoreApplication* app = QCoreApplication::instance();
    if (!open || !app) return false;
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
    return true;
}

std::stop_token untilQuit() { return quitSource().get_token(); }

}  // namespace MainLoop
