#pragma once
// SpellChecker on Hunspell. Dictionaries are loaded on first use of their language and kept; one lock
// serialises every check because a Hunspell handle is not thread-safe.
#include <QMap>
#include <QMutex>
#include <QStringList>
#include <memory>

#include "platform/SpellChecker.h"

class Hunspell;

class HunspellChecker : public SpellChecker {
public:
    // `folders` are searched in order for "<language>.aff" / "<language>.dic" pairs.
    explicit HunspellChecker(QStringList folders = defaultFolders());
    ~HunspellChecker() override;

    QStringList languages() override;
    bool noMisspelling(const QString& text, const QString& language) override;

    static QStringList defaultFolders();
    // The checker on the installed dictionaries that the program gives as the system's.
    static HunspellChecker& system();

private:
    // Finds the installed dictionaries once. Called under the lock.
    void scan();
    // The dictionary serving `language`: its own, else one of the same language ("en" → "en_US"),
    // else the first installed; null when none is installed. Called under the lock.
    Hunspell* dictionary(const QString& language);

    QMutex mutex_;
    QStringList folders_;
    QMap<QString, QString> found_;  // language → path without the extension
    bool scanned_ = false;
    QMap<QString, std::shared_ptr<Hunspell>> loaded_;
    bool warned_ = false;
};
