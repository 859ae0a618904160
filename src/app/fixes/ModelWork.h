#pragma once
// The model passes the fix handlers and spoken edits ask for. They block, so they run on a worker
// thread; the answer comes back on the event loop. Tests install passes that answer at once.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "cleanup/Style.h"
#include "cleanup/Tone.h"

struct ModelWork {
    using Answer = std::function<void(std::optional<QString>)>;
    // Rewords `text` in `tones`, on the spot (`fresh`: another version).
    std::function<void(const QString& text, const QList<Tone>& tones, Style style, const QStringList& words, bool fresh,
                       Answer done)>
        massage;
    // Makes `text` a bulleted list.
    std::function<void(const QString& text, Answer done)> toList;

    // The real passes, each on a worker thread; `done` runs on the event loop (never after `context` is gone).
    static ModelWork real(QObject* context);
};
