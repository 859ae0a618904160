// Built into every benchmark: words are checked on the installed dictionaries, as the program's main
// gives them at start-up.
#include "linux/spell/HunspellChecker.h"

namespace {
const bool spelling = (SpellChecker::provideSystem(&HunspellChecker::system()), true);
}
