#pragma once
// A spell checker double: knows exactly the words it is given (lower-cased), in the languages it is
// given. Install it with SpellChecker::install (parlune_linux_spell) for the test's length.
#include <QMutex>
#include <QSet>
#include <QStringList>

#include "platform/SpellChecker.h"
#include "support/TestHome.h"

class ScriptedSpellChecker : public SpellChecker {
public:
    explicit ScriptedSpellChecker(const QStringList& words = {}, QStringList languages = {"en_US"});

    void know(const QStringList& words);
    void forget(const QString& word);
    // The languages asked for so far, in order.
    QStringList asked();

    QStringList languages() override;
    bool noMisspelling(const QString& text, const QString& language) override;

private:
    QMutex mutex_;
    QSet<QString> words_;
    QStringList languages_;
    QStringList asked_;
};

// Base fixture: a fresh home per test and a ScriptedSpellChecker `spell` in place of the system's
// (the test links parlune_linux_spell).
class ScriptedSpellTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        SpellChecker::install(&spell);
    }
    void TearDown() override { SpellChecker::install(nullptr); }

    ScriptedSpellChecker spell;
};
