#include "app/Delivery.h"


#include "app/AppDelegate.h"
#include "app/StatusColors.h"
#include "app/writeup/OnMainThread.h"
#include "app/writeup/WriteUp.h"
#include "core/CaptureStore.h"
#include "core/Workers.h"
#include "input/ui/HUD.h"
#include "look/Theme.h"
#include "settings/TryIt.h"
#include "todos/TodoStore.h"

Delivery::Delivery(AppDelegate& app) : app_(app), steps_(*this, CaptureStore::shared()) {
    steps_.addTodo = [](const QString& text, const QString& day) { TodoStore::shared().add(text, day); };
    steps_.todoPadTake = [this](const QString& text) { return app_.seams().todoPad->take(text); };
    steps_.showWords = [this](const QList<WordHit>& hits) { app_.seams().bubble->show(hits); };
    steps_.tryIt = [](const QString& text) {
        if (!tryItSink) return false;
        tryItSink(text);
        return true;
    };
}

void Delivery::writeUp(WriteUpInputs inputs, JobTask task) {
    (void)task;  // an outdated run is known by its number at every step
    DictationSteps* steps = &steps_;
    Workers::start([inputs = std::move(inputs), steps] {
        OnMainThread main(*steps);
        WriteUp(inputs, main, WriteUpStores::shared()).run();
    });
}

int Delivery::job() const { return app_.run().job(); }

void Delivery::done(int job) { app_.done(job); }

void Delivery::show(const QString& text, Tint tint, bool sweeping, bool massaging) {
    const QColor color = tint == Tint::ring     ? Theme::ringNS()
                         : tint == Tint::orange ? StatusColors::orange()
                                                : StatusColors::grey();
    app_.hud().show(text, color, sweeping, massaging);
}

void Delivery::hide(double after) { app_.hud().hide(after); }
