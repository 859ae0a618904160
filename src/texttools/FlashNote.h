#pragma once
// A short status note that clears itself after a while, unless a newer note took its place. Event loop.
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class FlashNote {
public:
    // `seconds`: how long a note stays; `changed` runs whenever the note changes.
    FlashNote(double seconds, std::function<void()> changed);
    void show(const QString& message);
    const std::optional<QString>& text() const { return text_; }

private:
    double seconds_;
    std::function<void()> changed_;
    std::optional<QString> text_;
    // Bumped by every note: a timer clears only the note it was started for.
    std::shared_ptr<int> generation_ = std::make_shared<int>(0);
};
