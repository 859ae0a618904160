// Test main for logic tests: a QCoreApplication and a fresh home per test.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "support/TestHome.h"
#include "support/Sanitizers.h"

int main(int argc, char** argv) {
    TestHome::install();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
