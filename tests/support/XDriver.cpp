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
    while (waited.elapsed() < 60000) {
        window.raise();
        window.activateWindow();
        if (QTest::qWaitForWindowActive(&window, 3000)) return true;
        // Mapped before the window manager was up, the window may never be offered focus: map it anew.
        window.hide();
        QTest::qWait(50);
        window.show();
    }
    fprintf(stderr, "window never became active on display %s\n", qgetenv("DISPLAY").constData());
    return false;
}

}  // namespace XDriver
