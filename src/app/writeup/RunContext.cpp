#include "app/writeup/RunContext.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include "core/MainLoop.h"
#include "input/Paster.h"
#include "input/Selection.h"

RunContext RunContext::front(qint64 ownPid) {
    RunContext context;
    context.targetApp = Apps::shared().frontmost();
    context.targetIsSelf = context.targetApp && context.targetApp->pid == ownPid;
    return context;
}

void RunContext::read(qint64 ownPid, bool useBoxContext, QObject* receiver, std::function<void(RunContext)> done) {
    // The reads are one piece of work on the accessibility thread, bounded by its time-out however many
    // questions they ask; the event loop only takes the answer, so a program that never answers holds up
    // nothing of ours. The receiver is only looked at on the event loop, where it lives: on the
    // accessibility thread it may be gone any moment once the program quits.
    QPointer<QObject> guard(receiver);
    QThread* home = receiver->thread();
    Accessibility::shared().post([context = front(ownPid), useBoxContext, guard, home,
                                  done = std::move(done)]() mutable {
        const bool trusted = Accessibility::shared().trusted();
        const bool other = context.targetApp && !context.targetIsSelf;
        if (useBoxContext && trusted && other) context.boxContext = Paster::textBeforeCursor(*context.targetApp);
        if (trusted && !context.targetIsSelf) context.selectedAtStart = Selection::axSelected();
        if (trusted && other) context.boxAtStart = Paster::focused(*context.targetApp);
        context.passwordField = context.boxAtStart && context.boxAtStart->passwordField();
        if (QThread::currentThread() == home) {
            if (guard) done(std::move(context));
            return;
        }
        MainLoop::post([guard, context = std::move(context), done = std::move(done)]() mutable {
            if (guard) done(std::move(context));
        });
    });
}
