#pragma once
// The text a dictation typed into a box, as it now stands there. Shared by reference: an edit made through
// one holder (a fix in place, a spoken edit) is seen by every other.
#include <QString>
#include <memory>
#include <optional>

struct TextBox {
    QString text;                 // as typed, then as changed by in-place edits
    std::optional<QString> said;  // the wording before a tone rewrite, when one was applied
};

using TextBoxRef = std::shared_ptr<TextBox>;
