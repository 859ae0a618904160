#pragma once
// The tool tray: the panel of tools that unfolds above the corner pill. It shows the catalogue for the
// situation the controller describes, lets the user pick a tool with the pointer, a letter key or taps of
// single modifiers, and hands the picked id to the controller (onPick); it never runs a tool itself.
// Its view observes it through changed(). One instance, owned by the controller; event loop only.
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/Clock.h"
#include "platform/KeyWatch.h"
#include "platform/PointerWatch.h"

class FloatingPanel;

struct ArsenalTool {
    QString id;
    QString name;
    QString icon;
    QString hint;    // how to start it from the keyboard; may be empty
    QString detail;  // shown instead of an empty hint, and as its help text
    bool enabled = true;
};

class Arsenal : public QObject {
    Q_OBJECT
public:
    Arsenal();
    ~Arsenal() override;

    // The catalogue for the situation; reads the tool switches, shortcuts and use counts.
    static QList<ArsenalTool> list(bool massageOn, const std::optional<QString>& translate, const QString& key,
                                   bool meeting);
    // Whether a screen recording runs (the recorder's flag); the controller installs it.
    static void setRecorderActive(std::function<bool()> probe);
    // The setting "pillTapForTools": a short tap of the talk key opens the tray.
    static bool tapOpens();

    // Builds the tray's window on first opening; the ui target installs it.
    std::function<std::unique_ptr<FloatingPanel>(Arsenal&)> makePanel;

    void show(const QList<ArsenalTool>& tools, const QString& context);
    void hide();
    void pick(const QString& id);
    bool pickLetter(quint16 keyCode);
    void step(int offset);
    void openToday();
    void armTimeout();

    // Visible and not closing.
    bool showing() const;
    FloatingPanel* panel() const { return panel_.get(); }
    bool hiding() const { return hiding_; }

    const QList<ArsenalTool>& tools() const { return tools_; }
    const std::optional<QString>& hovered() const { return hovered_; }
    void setHovered(const std::optional<QString>& id);
    // The pointer left a tile: clears the highlight only while it is still that tile's.
    void leave(const QString& id);
    const QString& context() const { return context_; }
    const QString& keyName() const { return keyName_; }
    void setKeyName(const QString& name);
    int currentStep() const { return step_; }
    const std::optional<QString>& caption() const { return caption_; }
    void setCaption(const std::optional<QString>& caption);
    bool touring() const { return touring_; }
    // The tour sets it and cancels the pending automatic close; hide() clears it.
    void setTouring(bool on);
    const std::optional<QString>& suggested() const { return suggested_; }
    void setSuggested(const std::optional<QString>& id);
    const QString& suggestion() const { return suggestion_; }
    void setSuggestion(const QString& text);

    std::function<void(const QString&)> onPick;
    std::function<void(bool)> onOpenChange;

    // Seconds between the unfold's steps and the fold's, the wait before the panel goes, the delay of a
    // pick, the click-away grace.
    static constexpr double unfoldEvery = 0.055, foldEvery = 0.045, orderOutAfter = 0.2, pickAfter = 0.15,
                            clickGrace = 0.3, minimumStay = 6;

signals:
    void changed();

private:
    void walk(int target, double every, std::function<void()> done);
    void walkOn(int generation, int target, double every, std::function<void()> done);
    void place();
    void watchOutside();
    void outsideClick(const PointerEvent& event);
    void later(double seconds, std::function<void()> fn, Timer* keep = nullptr);

    QList<ArsenalTool> tools_;
    std::optional<QString> hovered_;
    QString context_;
    QString keyName_ = QStringLiteral("Shift + Super");
    int step_ = 0;
    int stepGen_ = 0;
    std::optional<QString> caption_;
    bool touring_ = false;
    std::optional<QString> suggested_;
    QString suggestion_;
    std::unique_ptr<FloatingPanel> panel_;
    KeyWatch::Handle keyMonitor_;
    PointerWatch::Handle pointerMonitor_;
    Timer hideWork_;
    Timer walkWork_;
    double shownAt_ = -1e9;
    bool hiding_ = false;
};
