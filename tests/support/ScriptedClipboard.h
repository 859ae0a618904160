#pragma once
// A scripted clipboard: items with their formats, a change count that moves on every write, and
// whether the last text was taken (the test, standing in for the target application, says so).
#include <memory>

#include "platform/Clipboard.h"

class ScriptedClipboard final : public Clipboard {
public:
    enum class Which { Clipboard, Selection };
    // Installs itself as the shared clipboard (or the primary selection) for its lifetime. A clipboard
    // double brings a selection double of its own, so that nothing reaches the real selection.
    explicit ScriptedClipboard(Which which = Which::Clipboard);
    ~ScriptedClipboard() override;

    // The primary selection that came with this clipboard (a clipboard double only).
    ScriptedClipboard& selection() { return *selection_; }

    ClipboardItems items;
    qint64 count = 0;
    bool taken = false;
    bool tells = true;  // whether it can see takes
    int writes = 0;     // writes of any kind (clear, text, items)

    // Another program writes `text` (plain, with an HTML twin when `html` is given).
    void writeElsewhere(const QString& text, const QString& html = {});
    // The target application fetches the text: gives it, and marks it taken.
    std::optional<QString> take();

    ClipboardItems copy() override { return items; }
    void clear() override;
    void setText(const QString& text) override;
    void write(const ClipboardItems& saved) override;
    std::optional<QString> text() override;
    qint64 changeCount() override { return count; }
    bool textTaken() override { return taken; }
    bool seesTakes() const override { return tells; }

private:
    Which which_;
    std::unique_ptr<ScriptedClipboard> selection_;
};
