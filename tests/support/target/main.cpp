// The target application of the end-to-end tests (see TargetWindow.h).
#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "TargetWindow.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("parlune-test-target"));
    TargetWindow window;
    window.show();
    window.activateWindow();
    QTimer::singleShot(0, [&window] {
        fputs("ready\n", stdout);
        fflush(stdout);
        window.report();
    });
    return app.exec();
}
