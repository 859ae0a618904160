#pragma once
// Pronunciations for words the speech model's dictionary lacks (names, brands): espeak-ng's US English
// phonemizer says how a written word sounds, in espeak's own phoneme names, and those are mapped to the
// 39 phones of the US English model (the CMU set: AA AE AH ... ZH). espeak keeps its state for the whole
// process, so every use goes through one lock; it is loaded on first use.
#include <QString>
#include <QStringList>
#include <optional>

namespace EspeakPhonemes {

// The model's phones for espeak phoneme names as espeak writes them for US English, one name a blank
// apart, stress marks included ("k j 'u: b 3 n ,i: t s"); none when a name has no counterpart.
std::optional<QStringList> toModelPhones(const QString& espeakNames);

// The model's phones for one written word (letters, with inner apostrophes or hyphens); none for
// anything else, or when espeak-ng is not there or gives nothing.
std::optional<QStringList> pronounce(const QString& word);

}  // namespace EspeakPhonemes
