#pragma once
// The screen-word side of correction.
#include <QSet>
#include <QString>

namespace Mirror {

// Words that label the controls of ordinary applications: never names or terms worth learning.
// Lower case; test the lower-cased word.
const QSet<QString>& uiWords();

}  // namespace Mirror
