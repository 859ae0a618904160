#pragma once
// A spell checker double: knows exactly the words it is given (lower-cased), in the languages it is
// given. Install it with SpellChecker::install (parlune_platform_spell) for the test's length.
#include <QMutex>
#include <QSet>
#include <QStringList>

#include "platform/SpellChecker.h"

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
