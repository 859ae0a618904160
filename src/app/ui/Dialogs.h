#pragma once
// The tray menu's two small dialogs, each modal and brought to the front.
#include <QString>
#include <functional>
#include <optional>

class QDialog;

namespace Dialogs {

// "Fix the last capture": the capture's text in an editable field; the edited text on "Save fix",
// none on "Cancel".
std::optional<QString> fixCapture(const QString& text);

struct Taught {
    QString word;
    QString heardAs;  // as typed, possibly empty
};
// "Teach a word": the right spelling and what it wrongly typed; none on "Cancel".
std::optional<Taught> teachWord();

// Tests answer the dialog in place of the user: called with the dialog once it is built, before it
// would be shown; true accepts it.
void setResponder(std::function<bool(QDialog&)> responder);

}  // namespace Dialogs
