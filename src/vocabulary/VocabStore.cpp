#include "vocabulary/VocabStore.h"

VocabStore& VocabStore::shared() {
    static VocabStore* store = new VocabStore();  // lives until exit, like every shared store
    return *store;
}

QStringList VocabStore::practising() const { return {}; }
