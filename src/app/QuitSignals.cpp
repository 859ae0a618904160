#include "app/QuitSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>

#include "core/Log.h"

namespace {
int pipeFds[2] = {-1, -1};
}

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [] {
        char signal = 0;
        while (::read(pipeFds[0], &signal, 1) == 1) {
        }
        slog(QStringLiteral("quit: signal"));
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = &QuitSignals::handle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

QuitSignals::~QuitSignals() {
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
}

void QuitSignals::handle(int signal) {
    // Only async-signal-safe work here: wake the event loop.
    const char byte = char(signal);
    [[maybe_unused]] ssize_t n = ::write(pipeFds[1], &byte, 1);
}
