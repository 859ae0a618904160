#include "support/Desktop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <unistd.h>

Desktop::~Desktop() { stop(); }

QProcess* Desktop::launch(const QString& program, const QStringList& args) {
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->start(program, args);
    if (!process->waitForStarted(5000)) {
        error_ = program + QStringLiteral(" did not start");
        return nullptr;
    }
    processes_.push_back(std::move(process));
    return processes_.back().get();
}

bool Desktop::start() { return startX() && startWindowManager(); }

bool Desktop::startX() {
    // Look for a free display number; another test process may take one at the same moment, so a
    // server that exits at once just means "try the next".
    for (int attempt = 0; attempt < 40; ++attempt) {
        const int number = 100 + (int(::getpid()) * 7 + attempt * 13) % 800;
        if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number))) continue;
        QProcess* x = launch(QStringLiteral("Xvfb"), {QStringLiteral(":%1").arg(number), QStringLiteral("-screen"),
                                                      QStringLiteral("0"), QStringLiteral("1280x800x24"),
                                                      QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!x) return false;
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000 && x->state() == QProcess::Running && !QFile::exists(socket))
            QThread::msleep(20);
        if (x->state() == QProcess::Running && QFile::exists(socket)) {
            display_ = QStringLiteral(":%1").arg(number);
            qputenv("DISPLAY", display_.toUtf8());
            return true;
        }
        processes_.pop_back();
    }
    error_ = QStringLiteral("no free X display");
    return false;
}

bool Desktop::startWindowManager() {
    if (!launch(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")})) return false;
    QThread::msleep(200);  // let it take the root window before the first client maps
    return true;
}

void Desktop::stop() {
    for (auto it = processes_.rbegin(); it != processes_.rend(); ++it) {
        (*it)->terminate();
        if (!(*it)->waitForFinished(3000)) {
            (*it)->kill();
            (*it)->waitForFinished(1000);
        }
    }
    processes_.clear();
}
