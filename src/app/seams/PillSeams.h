#pragma once
// What the controller uses of the tool tray, the corner pill and the guided tour. Until those are
// built, each call does nothing and the tray never opens; their own classes replace these.
#include <QString>
#include <functional>

class ArsenalSeam {
public:
    virtual ~ArsenalSeam() = default;
    // The tray shows and is not closing.
    virtual bool showing() const { return false; }
    virtual void hide() {}
    std::function<void(const QString& toolId)> onPick;
    std::function<void(bool open)> onOpenChange;
};

class DockPillSeam {
public:
    virtual ~DockPillSeam() = default;
    // Builds, places or removes the pill as its setting says.
    virtual void start() {}
    virtual bool hasPanel() const { return false; }
    virtual void place() {}
    virtual void orderOut() {}
    virtual void raise() {}
    std::function<void()> onClick;
};

class PillTourSeam {
public:
    virtual ~PillTourSeam() = default;
    virtual void start() {}
    std::function<void()> open;  // the tour opens the tray through the controller
};

class ToolKeysSeam {
public:
    virtual ~ToolKeysSeam() = default;
    // The key caps of a tool's shortcut joined by single blanks; empty when it has none.
    virtual QString label(const QString& toolId) const {
        (void)toolId;
        return {};
    }
};
