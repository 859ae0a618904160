#pragma once
// The user's vocabulary list. For now only the words still being practised, which the learned-word
// store hands to the recogniser; until the list itself exists there are none.
#include <QStringList>

class VocabStore {
public:
    static VocabStore& shared();

    // Words of the list used fewer than three times in the user's own texts, in the list's order.
    QStringList practising() const;

private:
    VocabStore() = default;
};
