/*
 * Answers whether a text holds no misspelled word, using the Hunspell dictionaries installed in a
 * few folders. Under the lock, the first query scans those folders once; a check then resolves its
 * language to one of the names found, loads that dictionary if it isn't loaded yet and asks it
 * word by word, stopping at the first miss. With no dictionary installed, every text passes.
 */
#include "linux/spell/HunspellChecker.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <hunspell.hxx>

#include "core/Log.h"

HunspellChecker& HunspellChecker::system() {
    static HunspellChecker* system = new HunspellChecker();  // lives until exit, like the dictionaries
    return *system;
}

HunspellChecker::HunspellChecker(QStringList folders) : folders_(std::move(folders)) {}

HunspellChecker::~HunspellChecker() = default;

QStringList HunspellChecker::defaultFolders() {
    return {QStringLiteral("/usr/share/hunspell"), QStringLiteral("/usr/share/myspell/dicts"),
            QStringLiteral("/usr/share/myspell")};
}

QStringList HunspellChecker::languages() {
    QMutexLocker lock(&mutex_);
    scan();
    return found_.keys();
}

// Runs once per checker, so a dictionary installed later is not seen by this one.
void HunspellChecker::scan() {
    if (scanned_) return;
    scanned_ = true;
    for (const QString& folder : folders_) {
        const QDir dir(folder);
        for (const QFileInfo& dic : dir.entryInfoList({QStringLiteral("*.dic")}, QDir::Files)) {
            const QString name = dic.completeBaseName();
            // The first folder that has a name wins, and a .dic without its .aff is left out
            // because Hunspell is given both.
            if (!found_.contains(name) && QFileInfo::exists(dir.filePath(name + QStringLiteral(".aff"))))
                found_.insert(name, dir.filePath(name));
        }
    }
}

Hunspell* HunspellChecker::dictionary(const QString& language) {
    scan();
    if (found_.isEmpty()) {
        if (!warned_) slog(QStringLiteral("spell check: no dictionary installed; every word counts as known"));
        warned_ = true;
        return nullptr;
    }
    QString chosen;
    if (found_.contains(language)) {
        chosen = language;
    } else {
        // Cuts "de_CH" or "de-CH" to "de". The map is sorted by key, so with de_AT and de_DE
        // installed, "de" gets de_AT.
        const QString stem = language.section(QLatin1Char('_'), 0, 0).section(QLatin1Char('-'), 0, 0);
        for (auto it = found_.cbegin(); it != found_.cend() && chosen.isEmpty(); ++it)
            if (!stem.isEmpty() && it.key().section(QLatin1Char('_'), 0, 0) == stem) chosen = it.key();
        if (chosen.isEmpty()) chosen = found_.firstKey();
    }
    auto it = loaded_.find(chosen);
    if (it == loaded_.end()) {
        const QByteArray base = QFile::encodeName(found_.value(chosen));
        it = loaded_.insert(chosen,
                            std::make_shared<Hunspell>((base + ".aff").constData(), (base + ".dic").constData()));
    }
    return it->get();
}

bool HunspellChecker::noMisspelling(const QString& text, const QString& language) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = text.split(blanks, Qt::SkipEmptyParts);
    // Blank text passes before the lock is taken, without loading a dictionary.
    if (words.isEmpty()) return true;
    QMutexLocker lock(&mutex_);
    Hunspell* hunspell = dictionary(language);
    if (!hunspell) return true;
    const bool utf8 = hunspell->get_dict_encoding() == "UTF-8";
    for (const QString& word : words) {
        const QByteArray bytes = utf8 ? word.toUtf8() : word.toLatin1();
        if (!hunspell->spell(std::string(bytes.constData(), size_t(bytes.size())))) return false;
    }
    return true;
}
