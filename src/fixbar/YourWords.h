#pragma once
// Offers for spans of a typed text that look like one of the user's own terms heard wrongly: a close
// spelling, or the term broken into one more word.
#include <QList>
#include <QString>
#include <QStringList>

#include "correction/FixOffer.h"

namespace InPlaceFix {

// By term in `vocab` order; within a term, the term heard as one more word first, then near spellings,
// each in text order. `heard` and `target` are the span as typed, the one option the term as given.
QList<FixOffer> soundsLikeYourWords(const QString& text, const QStringList& vocab);

}  // namespace InPlaceFix
