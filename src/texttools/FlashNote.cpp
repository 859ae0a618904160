/*
 * Shows a note and starts a timer that clears it, with a generation number telling old timers from
 * the current one.
 */
#include "texttools/FlashNote.h"

#include "core/Clock.h"

FlashNote::FlashNote(double seconds, std::function<void()> changed) : seconds_(seconds), changed_(std::move(changed)) {}

void FlashNote::show(const QString& message) {
    text_ = message;
    const int mine = ++*generation_;
    // Held weakly, so the timer can tell that the note object is gone before it touches any
    // member.
    std::weak_ptr<int> generation = generation_;
    Clock::shared().after(seconds_, [this, generation, mine] {
        const auto alive = generation.lock();
        if (!alive || *alive != mine) return;
        text_.reset();
        if (changed_) changed_();
    });
    if (changed_) changed_();
}
