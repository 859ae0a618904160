#pragma once
// Checks that stand between a model's rewrite and the user: numbers, the user's words, names and day or
// month names must survive, and none may be invented. Pure (they read only the learned-word store's
// vocabulary), callable from any thread; what happens on a failure is the caller's business.
#include <QSet>
#include <QString>
#include <QStringList>

namespace Cleaner {

// The fact guard of every tone rewrite: no number or learned word invented, and `keepsFacts`, once more
// without a leading greeting of the original when the rewrite left it out.
bool factsOK(const QString& original, const QString& rewrite, const QStringList& words);
// The rewrite keeps the original's `words`, digit runs and mid-sentence names, and invents no day or month.
bool keepsFacts(const QString& original, const QString& rewrite, const QStringList& words);
// The text without a leading greeting or short lead phrase; unchanged when it has none.
QString dropGreeting(const QString& text);
// Each of `words` and the learned vocabulary stands in both texts or in neither.
bool namesKept(const QString& original, const QString& rewrite, const QStringList& words);
// Adjacent word pairs ("a b"); a one-word text gives that word, an empty text nothing.
QSet<QString> wordPairs(const QString& text);
// Under 70 per cent of the rewrite's word pairs stand in the original.
bool reworded(const QString& original, const QString& rewrite);
// Equal once reduced to letters and digits.
bool same(const QString& a, const QString& b);

}  // namespace Cleaner
