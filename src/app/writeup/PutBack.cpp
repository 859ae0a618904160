#include "app/writeup/PutBack.h"

#include "app/writeup/RunHost.h"
#include "core/Clock.h"
#include "core/Log.h"
#include "core/RichCopy.h"
#include "input/Paster.h"

namespace PutBack {

void highlight(RunHost& host, const QString& selection, const QString& result, const std::optional<RunningApp>& app,
               const QString& what, std::function<void(bool)> placed) {
    if (!app) {
        RichCopy::copy(result);
        host.show(QStringLiteral("Copied · Ctrl+V to paste"), Tint::grey);
        host.hide(1.6);
        if (placed) placed(false);
        return;
    }
    Apps& apps = Apps::shared();
    if (!apps.isActive(*app)) apps.activate(*app);
    const RunningApp target = *app;
    Clock::shared().after(settle, [&host, selection, result, target, what, placed] {
        Paster::replaceSelection(selection, result, target, [&host, result, what, placed](bool ok) {
            if (!ok) {
                RichCopy::copy(result);
                slog(what + QStringLiteral(": the highlight moved · result kept on the clipboard"));
                host.show(QStringLiteral("The highlight moved · copied, Ctrl+V to paste"), Tint::orange);
                host.hide(5);
            }
            if (placed) placed(ok);
        });
    });
}

}  // namespace PutBack
