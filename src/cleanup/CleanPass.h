#pragma once
// The light clean-up of a dictation by the language model: fillers, self-corrections, punctuation and
// capitals, nothing else. It never fails: a piece the model cannot do (no model, no answer, an answer
// out of bounds or unfaithful) gets the deterministic clean-up instead. Blocking: call it from a worker
// thread, as every runner call.
#include <QString>
#include <QStringList>

#include "cleanup/Style.h"
#include "model/Cleaner.h"

namespace Cleaner {

struct CleanResult {
    QString text;
    bool usedAI = false;  // every piece kept the model's text
};

// The clean pass's instructions for the target style and the user's words.
QString cleanRules(Style style, const QStringList& words);

// Whether a cleaned answer of `answerLength` characters is a plausible clean-up of a piece whose
// deterministic clean-up is `basicLength` characters long.
bool cleanLengthOK(int answerLength, int basicLength);

// `text` cleaned piece by piece; `context` goes with every model call.
CleanResult clean(const QString& text, Style style, const QStringList& words, const Context& context = {});

}  // namespace Cleaner
