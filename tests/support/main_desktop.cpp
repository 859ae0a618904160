// Test main for tests on a real desktop: starts the private desktop rig (X server and the services the
// tests need) before Qt connects to it, then a QApplication on that display.
#include <gtest/gtest.h>

#include <QApplication>

#include "core/Workers.h"
#include "linux/spell/HunspellChecker.h"
#include "support/Desktop.h"
#include "support/Sanitizers.h"
#include "support/TestHome.h"

int main(int argc, char** argv) {
    TestHome::install();
    SpellChecker::provideSystem(&HunspellChecker::system());  // as the program's main does
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (ctest's discovery) needs no desktop.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    Desktop rig;
    if (!rig.start()) {
        fprintf(stderr, "desktop rig failed to start: %s\n", qPrintable(rig.error()));
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    int result;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
        Workers::waitForDone();  // work a test left running ends while the application still exists
    }
    rig.stop();
    return result;
}
