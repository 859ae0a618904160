#pragma once
// Massage: a text rewritten in a blend of tones without changing what it says. In the dictation flow a
// chunk is asked once (once more when the model gave it back unchanged) and keeps its original wording
// when the answer fails the fact guard; on the spot, where the user asked for a new wording and waits,
// each chunk gets up to four tries at rising temperatures until the answer really rewords it.
// Blocking, as every runner call: call from a worker thread.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "cleanup/Style.h"
#include "cleanup/Tone.h"
#include "model/Cleaner.h"

namespace Cleaner {

// The tones' raw values joined by " and ", in the order given.
QString toneWords(const QList<Tone>& tones);

// The rewrite's instructions for these tones and the target style.
QString massageRules(const QList<Tone>& tones, Style style);

// The rewritten text; none without a model, tones or text, or when a request of the dictation flow got
// no answer. Two or more tones on the on-device model are applied one at a time (the on-device model
// does one tone well, a blend badly), each step kept only when its facts still match `text`.
std::optional<QString> massage(const QString& text, const QList<Tone>& tones, Style style, const QStringList& words,
                               bool onTheSpot, bool fresh, const Context& context = {});

// The rewrite itself, chunk by chunk, with all tones in one request. Other subsystems that already
// decided how to ask may call it directly.
std::optional<QString> massagePass(const QString& text, const QList<Tone>& tones, Style style, const QStringList& words,
                                   bool onTheSpot, bool fresh, const Context& context = {});

}  // namespace Cleaner
