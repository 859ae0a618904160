// Test main for drawing tests: an offscreen QApplication and a fresh home per test.
#include <QApplication>
#include <gtest/gtest.h>

#include "support/TestHome.h"
#include "support/Sanitizers.h"

int main(int argc, char** argv) {
    TestHome::install();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
