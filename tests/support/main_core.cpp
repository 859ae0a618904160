// Test main for logic tests: a QCoreApplication and a fresh home per test.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "linux/spell/HunspellChecker.h"
#include "support/Sanitizers.h"
#include "support/TestHome.h"

int main(int argc, char** argv) {
    TestHome::install();
    SpellChecker::provideSystem(&HunspellChecker::system());  // as the program's main does
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
