#include "support/ScriptedSpellChecker.h"

#include <QRegularExpression>

ScriptedSpellChecker::ScriptedSpellChecker(const QStringList& words, QStringList languages)
    : languages_(std::move(languages)) {
    know(words);
}

void ScriptedSpellChecker::know(const QStringList& words) {
    QMutexLocker lock(&mutex_);
    for (const QString& w : words) words_.insert(w.toLower());
}

void ScriptedSpellChecker::forget(const QString& word) {
    QMutexLocker lock(&mutex_);
    words_.remove(word.toLower());
}

QStringList ScriptedSpellChecker::asked() {
    QMutexLocker lock(&mutex_);
    return asked_;
}

QStringList ScriptedSpellChecker::languages() {
    QMutexLocker lock(&mutex_);
    return languages_;
}

bool ScriptedSpellChecker::noMisspelling(const QString& text, const QString& language) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QMutexLocker lock(&mutex_);
    asked_ << language;
    for (const QString& w : text.split(blanks, Qt::SkipEmptyParts))
        if (!words_.contains(w.toLower())) return false;
    return true;
}
