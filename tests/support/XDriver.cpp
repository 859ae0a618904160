#include "support/XDriver.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QWidget>

namespace XDriver {

bool xdotool(const QStringList& args) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("xdotool"), args);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool activate(QWidget& window) {
    QElapsedTimer waited;
    waited.start();
    window.show();
    while (waited.elapsed() < 30000) {
        window.raise();
        window.activateWindow();
        if (QTest::qWaitForWindowActive(&window, 2000)) return true;
        // Mapped before the window manager was up, the window may never be offered focus: map it anew.
        window.hide();
        QTest::qWait(50);
        window.show();
    }
    fprintf(stderr, "window never became active on display %s\n", qgetenv("DISPLAY").constData());
    return false;
}

bool processUntil(const std::function<bool()>& done, int ms) { return QTest::qWaitFor(done, ms); }

}  // namespace XDriver
