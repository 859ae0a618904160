#pragma once
// A pointer watcher double: the test clicks, and the watcher's handlers hear it at once.
#include <QPoint>
#include <vector>

#include "platform/PointerWatch.h"

class ScriptedPointerWatch : public PointerWatch {
public:
    // Installs itself as the shared watcher for its lifetime.
    ScriptedPointerWatch();
    ~ScriptedPointerWatch() override;

    void press(int button = 1, QPoint at = {});
    void release(int button = 1, QPoint at = {});
    void click(int button = 1, QPoint at = {});

    int watches() const;
    bool available() override { return true; }
    Handle watch(Handler handler) override;

private:
    void deliver(const PointerEvent& event);
    std::vector<std::weak_ptr<Handler>> handlers_;
};
