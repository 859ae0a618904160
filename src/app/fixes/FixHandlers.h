#pragma once
// The fix bar after a dictation: the step that shows the offers and the Massage dials with the handlers
// the bar calls: a word swapped in place (taught to the word list when unusual), the text reworded in
// place, the rewording undone, and whether the typed text is still there. Event loop only.
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

#include "app/fixes/ModelWork.h"
#include "app/writeup/FixOffers.h"
#include "app/writeup/RunHost.h"

class CaptureStore;
class FixChooser;
class WordStore;

class FixHandlers {
public:
    struct Services {
        std::function<bool()> idle;                           // the controller holds no run
        std::function<bool()> trusted;                        // accessibility may be used
        std::function<std::optional<QDateTime>()> lastPaste;  // when Parlune last typed
        ModelWork model;
    };
    FixHandlers(FixChooser& fixer, RunHost& host, CaptureStore& captures, WordStore& words, Services services);

    // The fix bar step: shows `in.offers` and, when offered, the dials, with handlers over `in.box`.
    // Nothing happens unless the run is still current and the controller idle.
    void show(const FixBarInputs& in);

private:
    FixChooser& fixer_;
    RunHost& host_;
    CaptureStore& captures_;
    WordStore& words_;
    Services services_;
};
