#include "platform/SpellChecker.h"

#include <atomic>

namespace {

std::atomic<SpellChecker*> installed{nullptr};
std::atomic<SpellChecker*> systemChecker{nullptr};

// What a desktop without dictionaries has: nothing to check against, so nothing is misspelled.
class NoDictionaries : public SpellChecker {
public:
    QStringList languages() override { return {}; }
    bool noMisspelling(const QString&, const QString&) override { return true; }
};

}  // namespace

SpellChecker& SpellChecker::shared() {
    if (SpellChecker* checker = installed.load()) return *checker;
    if (SpellChecker* checker = systemChecker.load()) return *checker;
    static NoDictionaries none;
    return none;
}

void SpellChecker::install(SpellChecker* checker) { installed.store(checker); }

void SpellChecker::provideSystem(SpellChecker* checker) { systemChecker.store(checker); }
