#pragma once
// A hot-key double: records what is grabbed, refuses combinations the test marks as taken, and presses
// a grabbed combination on request.
#include <QList>
#include <QPair>
#include <functional>
#include <vector>

#include "platform/HotKeys.h"

class ScriptedHotKeys : public HotKeys {
public:
    // Installs itself as the shared service for its lifetime.
    ScriptedHotKeys();
    ~ScriptedHotKeys() override;

    struct Live {
        quint16 keyCode;
        quint64 flags;
    };
    // The combinations grabbed now, in the order they were grabbed.
    QList<Live> live() const;
    // Runs the action of every live grab of this combination; false when none is live.
    bool press(quint16 keyCode, quint64 flags);
    // Combinations another client owns: grabbing one answers this status (X's BadAccess).
    QList<QPair<quint16, quint64>> taken;
    int refusal = 10;

    Grab grab(quint16 keyCode, quint64 flags, std::function<void()> pressed) override;

private:
    struct Entry {
        quint16 keyCode;
        quint64 flags;
        std::function<void()> pressed;
    };
    std::vector<std::weak_ptr<Entry>> entries_;
};
