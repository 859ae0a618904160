#pragma once
// The corner pill: the small capsule at the bottom right of the screen the user works on. It follows
// the pointer from screen to screen (re-placed every 1.5 s), can show a short nudge, and a click on it
// opens the tool tray (onClick, installed by the controller). Its view observes it through changed().
// One instance, owned by the controller; event loop only.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/Clock.h"

class FloatingPanel;

class DockPill : public QObject {
    Q_OBJECT
public:
    DockPill();
    ~DockPill() override;

    // The setting "pillAlwaysShow".
    static bool on();

    // Builds the pill's window on first start; the ui target installs it.
    std::function<std::unique_ptr<FloatingPanel>(DockPill&)> makePanel;

    void start();
    void stop();
    void place();
    void suggest(const QString& text, double seconds);

    bool hovering() const { return hovering_; }
    void setHovering(bool on);
    const std::optional<QString>& nudge() const { return nudge_; }
    FloatingPanel* panel() const { return panel_.get(); }

    std::function<void()> onClick;
    void click();

    static constexpr int width = 320, height = 40;
    static constexpr double every = 1.5;

signals:
    void changed();

private:
    bool hovering_ = false;
    std::optional<QString> nudge_;
    Timer nudgeWork_;
    std::unique_ptr<FloatingPanel> panel_;
    Timer timer_;
};
