// Test main for logic tests: a QCoreApplication and a fresh home per test.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/Workers.h"
#include "linux/spell/HunspellChecker.h"
#include "support/Sanitizers.h"
#include "support/TestHome.h"

int main(int argc, char** argv) {
    TestHome::install();
    SpellChecker::provideSystem(&HunspellChecker::system());  // as the program's main does
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    Workers::waitForDone();  // work a test left running ends while the application still exists
    return result;
}
