#include "input/Selection.h"

#include "core/Clock.h"
#include "input/EditKeys.h"
#include "input/Paster.h"
#include "platform/Accessibility.h"
#include "platform/Clipboard.h"

namespace {
constexpr double kCopyWait = 0.22;
constexpr double kSelectedTimeout = 0.4;

bool blank(const QString& text) { return text.trimmed().isEmpty(); }
}  // namespace

namespace Selection {

std::optional<QString> axSelected() {
    // Read within a bound of its own: the service's time-out stays what launch set.
    const std::optional<std::optional<QString>> read = Accessibility::shared().ask<std::optional<QString>>(
        []() -> std::optional<QString> {
            const AxRef element = Accessibility::shared().systemFocused();
            if (!element) return std::nullopt;
            std::optional<QString> selected = element->selectedText();
            if (!selected || blank(*selected)) return std::nullopt;
            return selected;
        },
        kSelectedTimeout);
    return read.value_or(std::nullopt);
}

void copySelected(std::function<void(std::optional<QString>)> done) {
    const std::optional<RunningApp> front = Apps::shared().frontmost();
    // A highlight in a password field is never copied out of it.
    if (front && Paster::inPasswordField(*front)) return done(std::nullopt);
    if (EditKeys::copiesBySelection(front)) {
        const std::optional<QString> highlit = Clipboard::selection().text();
        return done(highlit && !blank(*highlit) ? highlit : std::nullopt);
    }
    Clipboard& clipboard = Clipboard::shared();
    ClipboardItems saved = clipboard.copy();
    const qint64 count = clipboard.changeCount();
    EditKeys::copy(front);
    Clock::shared().after(kCopyWait, [saved = std::move(saved), count, done = std::move(done)] {
        Clipboard& clipboard = Clipboard::shared();
        if (clipboard.changeCount() == count) return done(std::nullopt);  // nothing was copied
        const std::optional<QString> copied = clipboard.text();
        if (saved.isEmpty())
            clipboard.clear();
        else
            clipboard.write(saved);
        if (!copied || blank(*copied)) return done(std::nullopt);
        done(copied);
    });
}

}  // namespace Selection
