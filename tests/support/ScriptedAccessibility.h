#pragma once
// A scripted accessibility service: the test builds elements, says which one each application has in
// focus, and the service answers from that script. An element's highlight is a range of its value, so
// replacing it edits the value as a real text box would (unless told to refuse or to ignore the edit).
#include <QMap>

#include "platform/Accessibility.h"

class ScriptedElement final : public AxElement {
public:
    enum class OnSet { Apply, IgnoreButAccept, Refuse };

    ScriptedElement(AxRole role = AxRole::TextArea, std::optional<QString> text = QString());
    static std::shared_ptr<ScriptedElement> make(AxRole role = AxRole::TextArea,
                                                 std::optional<QString> text = QString());

    // Script.
    AxRole scriptedRole;
    QString scriptedRoleName = QStringLiteral("text");
    std::optional<QString> text;                       // the value; none when unreadable
    std::optional<AxTextRange> range = AxTextRange{};  // highlight or caret; none when unreadable
    bool settable = true;                              // value and highlight settable
    bool isEditable = true;
    OnSet onSet = OnSet::Apply;
    std::function<bool(const QString&)> setHook;  // when given, does the set instead
    std::shared_ptr<ScriptedElement> win;         // the element's window
    QString name;
    std::optional<QPoint> at;
    std::function<bool()> onFocus;  // what focus() does; refused when unset
    int sets = 0;                   // setSelectedText calls
    bool rangeSettable = true;
    QList<AxRef> kids;                                                    // children, in order
    std::optional<QRect> rect;                                            // frame on the screen
    std::function<std::optional<QRect>(const AxTextRange&)> rangeBounds;  // none when unset
    mutable int reads = 0;                                                // children() and value() calls
    std::optional<QList<AxRef>> found;  // what readableDescendants() answers; none: the program cannot

    // Selects `part` of the text (the first occurrence).
    void select(const QString& part);

    AxRole role() const override { return scriptedRole; }
    QString roleName() const override { return scriptedRoleName; }
    std::optional<QString> value() const override {
        ++reads;
        return text;
    }
    std::optional<QString> selectedText() const override;
    std::optional<AxTextRange> selectedRange() const override { return range; }
    bool valueSettable() const override { return settable; }
    bool selectedTextSettable() const override { return settable; }
    bool editable() const override { return isEditable; }
    bool setSelectedText(const QString& replacement) override;
    // Moves the highlight (refused when `rangeSettable` is false or the range lies outside the text).
    bool setSelectedRange(const AxTextRange& newRange) override;
    AxRef window() const override { return win; }
    QString title() const override { return name; }
    std::optional<QPoint> position() const override { return at; }
    bool focus() override { return onFocus ? onFocus() : false; }
    bool same(const AxElement& other) const override { return &other == this; }
    QList<AxRef> children(int limit) const override {
        ++reads;
        return kids.mid(0, limit);
    }
    std::optional<QRect> frame() const override { return rect; }
    std::optional<QRect> boundsForRange(const AxTextRange& r) const override {
        return rangeBounds ? rangeBounds(r) : std::nullopt;
    }
    std::optional<QList<AxRef>> readableDescendants(int limit) const override {
        if (!found) return std::nullopt;
        return found->mid(0, limit);
    }
};

class ScriptedAccessibility final : public Accessibility {
public:
    // Installs itself as the shared service for its lifetime.
    ScriptedAccessibility();
    ~ScriptedAccessibility() override;

    // The focused element of each process; a process with no entry answers Failed.
    QMap<qint64, AxFocus> focus;
    QMap<qint64, bool> focusedWindow;
    QMap<qint64, AxRef> windows;  // each application's active window
    // The desktop's focused element.
    AxRef system;
    double timeout = 0;  // the last time-out set
    int calls = 0;       // questions asked so far

    // Puts `element` in focus in process `pid` and on the whole desktop.
    void focusOn(qint64 pid, const AxRef& element);

    bool trusted() override { return true; }
    AxFocus focused(qint64 pid) override;
    bool hasFocusedWindow(qint64 pid) override;
    AxRef systemFocused() override;
    AxRef activeWindow(qint64 pid) override { return windows.value(pid); }
    void setTimeout(double seconds) override { timeout = seconds; }
    // Work runs at once, here; its bound is noted.
    void post(std::function<void()> work, double seconds) override {
        posted = seconds;
        work();
    }
    double posted = 0;  // the bound of the last work posted (0: the time-out)
};
