#include "support/XDriver.h"

#include <QElapsedTimer>
#include <QTest>
#include <QWidget>

#include "support/Desktop.h"

namespace XDriver {

bool xdotool(const QStringList& args) {
    Desktop* rig = Desktop::current();
    return rig && rig->run(QStringLiteral("xdotool"), args, nullptr, {}, 30000) == 0;
}

bool activate(QWidget& window) {
    QElapsedTimer waited;
    waited.start();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, 60000)) return false;
    // Asked through the window manager, as a user's click would; asked again while a loaded machine
    // is slow to answer.
    const QString id = QString::number(window.winId());
    while (waited.elapsed() < 90000) {
        window.activateWindow();
        xdotool({QStringLiteral("windowactivate"), id});
        if (QTest::qWaitForWindowActive(&window, 10000)) return true;
    }
    fprintf(stderr, "window never became active on display %s\n", qgetenv("DISPLAY").constData());
    return false;
}

}  // namespace XDriver
