#pragma once
// The system spell checker: whether a text holds a misspelling in a given language, and which
// languages have a dictionary. Callable from any thread.
#include <QString>
#include <QStringList>

class SpellChecker {
public:
    virtual ~SpellChecker() = default;

    // The languages with an installed dictionary, as "en_US", "en_AU", ... (sorted).
    virtual QStringList languages() = 0;
    // True when no misspelled word is found in `text` (words are cut at white space; an empty text has
    // none). A language without a dictionary falls back to the closest one installed.
    virtual bool noMisspelling(const QString& text, const QString& language) = 0;

    // The checker in use: the installed one, else the system's.
    static SpellChecker& shared();
    // Puts a checker in place of the system's (tests); nullptr restores the system's. Not owned.
    static void install(SpellChecker* checker);
    // Gives the system's checker, once at start-up, before the first check (the program's main; the
    // stores that check words sit below the dictionaries' service). Until then no language has a
    // dictionary and every word counts as known. Not owned.
    static void provideSystem(SpellChecker* checker);
};
