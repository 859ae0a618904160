#include "app/writeup/RunContext.h"

#include "input/Paster.h"
#include "input/Selection.h"

RunContext RunContext::read(qint64 ownPid, bool useBoxContext) {
    RunContext context;
    context.targetApp = Apps::shared().frontmost();
    context.targetIsSelf = context.targetApp && context.targetApp->pid == ownPid;
    const bool trusted = Accessibility::shared().trusted();
    const bool other = context.targetApp && !context.targetIsSelf;
    if (useBoxContext && trusted && other) context.boxContext = Paster::textBeforeCursor(*context.targetApp);
    if (trusted && !context.targetIsSelf) context.selectedAtStart = Selection::axSelected();
    if (trusted && other) context.boxAtStart = Paster::focused(*context.targetApp);
    return context;
}
