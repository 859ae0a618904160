#pragma once
// Putting a new text in place of a highlight the user made in another application, once a model pass
// has answered: only where that highlight still stands, read back through the paster. Anything else
// (no application, the highlight moved while the model worked, nothing took the paste) leaves the new
// text on the clipboard and tells the user so. Event loop only.
#include <QString>
#include <functional>
#include <optional>

#include "platform/Apps.h"

class RunHost;

namespace PutBack {

// Replaces `selection` by `result` in `app`; `placed` gets whether it went in. `what` names the work in
// the log line of a miss ("command", "proofread").
void highlight(RunHost& host, const QString& selection, const QString& result, const std::optional<RunningApp>& app,
               const QString& what, std::function<void(bool)> placed = nullptr);

// How long after bringing the application forward the highlight is replaced.
inline constexpr double settle = 0.06;

}  // namespace PutBack
