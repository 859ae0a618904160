#pragma once
// Before the fix bar offers a possibly misheard word, which wording fits the sentence it stands in: the
// word as typed or one of its options. What needs no model is decided first (an option that completes
// one of the user's names, or an option that is the user's word where the typed word looks wrong); the
// rest go to the model as fill-in-the-blank questions. Blocks on the runner: call from a worker thread.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "model/Cleaner.h"

namespace Cleaner {

// A typed word or phrase and the replacements offered for it, in order.
struct ContextSpot {
    QString target;
    QStringList options;
};

// One answer per spot, in order: the index of the option to put first, or none when the word is fine
// as typed. Without a model every spot answers 0 (its offer stays as it is).
QList<std::optional<int>> fitsContext(const QString& text, const QList<ContextSpot>& spots, const QStringList& words,
                                      const Context& context = {});
// The same with the text written earlier in the box taken from `box` rather than from the latest
// dictation start: a write-up checks against its own run's box, whatever run started since.
QList<std::optional<int>> fitsContext(const QString& text, const QList<ContextSpot>& spots, const QStringList& words,
                                      const std::optional<QString>& box, const Context& context = {});

}  // namespace Cleaner
