#pragma once
// A fresh HOME, XDG_DATA_HOME, XDG_CONFIG_HOME and TMPDIR for each test, so no test touches the real
// data folder or another test's files.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace TestHome {
// Points the environment at a new empty folder and forgets cached paths, the log's state and settings.
void renew();
// The folder the current home lives in.
QString root();
// Every line of parlune.log so far (after waiting for the log's queue), without the time stamps.
QStringList logLines();
// Those of them that start with `prefix`.
QStringList logLinesStarting(const QString& prefix);
// Installs the test environment once, before QCoreApplication exists (called by the test mains).
void install();
}  // namespace TestHome

// Base fixture: a fresh home per test.
class HomeTest : public ::testing::Test {
protected:
    void SetUp() override { TestHome::renew(); }
};
