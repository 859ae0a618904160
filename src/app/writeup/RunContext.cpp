#include "app/writeup/RunContext.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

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
    // nothing of ours.
    Accessibility::shared().post([context = front(ownPid), useBoxContext, receiver, done = std::move(done)]() mutable {
        const bool trusted = Accessibility::shared().trusted();
        const bool other = context.targetApp && !context.targetIsSelf;
        if (useBoxContext && trusted && other) context.boxContext = Paster::textBeforeCursor(*context.targetApp);
        if (trusted && !context.targetIsSelf) context.selectedAtStart = Selection::axSelected();
        if (trusted && other) context.boxAtStart = Paster::focused(*context.targetApp);
        context.passwordField = context.boxAtStart && context.boxAtStart->passwordField();
        if (QThread::currentThread() == receiver->thread()) return done(std::move(context));
        QMetaObject::invokeMethod(
            receiver, [context = std::move(context), done = std::move(done)]() mutable { done(std::move(context)); },
            Qt::QueuedConnection);
    });
}
