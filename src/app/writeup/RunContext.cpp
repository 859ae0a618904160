#include "app/writeup/RunContext.h"

#include "input/Paster.h"
#include "input/Selection.h"

RunContext RunContext::read(qint64 ownPid, bool useBoxContext) {
    RunContext context;
    context.targetApp = Apps::shared().frontmost();
    context.targetIsSelf = context.targetApp && context.targetApp->pid == ownPid;
    // The reads are one piece of work on the accessibility thread: however many questions they ask, a
    // program that does not answer holds up the caller once, by the time-out.
    const std::optional<RunningApp> app = context.targetApp;
    const bool self = context.targetIsSelf;
    const std::optional<RunContext> read = Accessibility::shared().ask<RunContext>([app, self, useBoxContext] {
        RunContext c;
        const bool trusted = Accessibility::shared().trusted();
        const bool other = app && !self;
        if (useBoxContext && trusted && other) c.boxContext = Paster::textBeforeCursor(*app);
        if (trusted && !self) c.selectedAtStart = Selection::axSelected();
        if (trusted && other) c.boxAtStart = Paster::focused(*app);
        return c;
    });
    if (read) {
        context.boxContext = read->boxContext;
        context.selectedAtStart = read->selectedAtStart;
        context.boxAtStart = read->boxAtStart;
    }
    return context;
}
