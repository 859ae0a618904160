#pragma once
// The accessibility service: the element that has the keyboard focus in an application (or on the whole
// desktop), its role, text, caret and highlight, its window, and replacing the highlight. Every call is
// bounded by the messaging time-out, so a hung application costs at most that long; any failure reads
// as none / false. Any thread may ask: the service answers from a thread of its own. A password
// field's text is never read.
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>

#include "platform/AskWithin.h"

// The roles the program tells apart; everything else is Other.
enum class AxRole {
    Other,
    TextField,  // single-line entry
    TextArea,   // multi-line text
    ComboBox,
    SearchField,
    SecureTextField,  // password entry
    Button,
    Link,
    Image,
    StaticText,
    RadioButton,
    CheckBox,
    MenuItem,
    Toolbar,
    TabGroup,
    PopUpButton,
    Slider,
    Window,
    Heading,
    Cell,  // a cell of a table or grid
};

// A range of text in UTF-16 units.
struct AxTextRange {
    int location = 0;
    int length = 0;
};

class AxElement;
using AxRef = std::shared_ptr<AxElement>;

class AxElement {
public:
    virtual ~AxElement() = default;
    virtual AxRole role() const = 0;
    // The platform's own word for the role ("push button"), for log lines.
    virtual QString roleName() const = 0;
    // The element's whole text; none when it has no text or is a password field.
    virtual std::optional<QString> value() const = 0;
    // The highlighted text ("" when nothing is highlighted); none when unreadable or a password field.
    virtual std::optional<QString> selectedText() const = 0;
    // The highlight, or the caret as an empty range; none when unreadable or a password field.
    virtual std::optional<AxTextRange> selectedRange() const = 0;
    virtual bool valueSettable() const = 0;
    virtual bool selectedTextSettable() const = 0;
    // Whether the element says it is editable.
    virtual bool editable() const = 0;
    // Replaces the highlight (or inserts at the caret) with `text`; false when the element refused.
    virtual bool setSelectedText(const QString& text) = 0;
    // Highlights `range` of the value (an empty range puts the caret there); false when refused.
    virtual bool setSelectedRange(const AxTextRange& range) = 0;
    // The window the element sits in, or none.
    virtual AxRef window() const = 0;
    // The element's name (a window's title); empty when it has none.
    virtual QString title() const = 0;
    // Top-left corner on the screen, or none.
    virtual std::optional<QPoint> position() const = 0;
    // Asks for the keyboard focus; false when refused.
    virtual bool focus() = 0;
    // Whether both handles name the same element.
    virtual bool same(const AxElement& other) const = 0;
    // Whether the element is a password field or stands in one (the service reads a password field's
    // parts as the field): the one test of everything that reads a box, offers it a highlight or types.
    bool passwordField() const { return role() == AxRole::SecureTextField; }

    // For reading a whole window: the first `limit` children (none when unreadable or a password field),
    // the element's rectangle on the screen, and the screen rectangle of a range of its text (UTF-16
    // units). Elements that cannot answer keep these defaults.
    virtual QList<AxRef> children(int limit) const {
        Q_UNUSED(limit);
        return {};
    }
    virtual std::optional<QRect> frame() const { return std::nullopt; }
    // Whether the element shows words people read (a label, a paragraph, a heading, a cell, a link, a
    // document's or a terminal's text, a text box); a password field never does.
    virtual bool readable() const {
        const AxRole r = role();
        return r == AxRole::StaticText || r == AxRole::TextArea || r == AxRole::TextField || r == AxRole::Heading ||
               r == AxRole::Cell;
    }
    virtual std::optional<QRect> boundsForRange(const AxTextRange& range) const {
        Q_UNUSED(range);
        return std::nullopt;
    }
    // The elements on screen under this one that show words, in reading order, at most `limit`, as the
    // program itself finds them in one question; never a password field nor anything in one. None when
    // the program cannot answer that question: then its children are walked.
    virtual std::optional<QList<AxRef>> readableDescendants(int limit) const {
        Q_UNUSED(limit);
        return std::nullopt;
    }
};

// The focused element of an application, with why there is none.
struct AxFocus {
    // NoValue: the application answered, nothing has focus. NoAnswer: it is on the bus and left a call
    // unanswered (stopped or hung). Failed: anything else, such as a program that shows no accessibility.
    enum class Status { Found, NoValue, Failed, NoAnswer };
    Status status = Status::Failed;
    AxRef element;
};

class Accessibility {
public:
    virtual ~Accessibility() = default;
    // Whether the service is reachable (the desktop's accessibility bus is on).
    virtual bool trusted() = 0;
    // The focused element of the application with process id `pid`.
    virtual AxFocus focused(qint64 pid) = 0;
    // Whether the application has a focused (active) window.
    virtual bool hasFocusedWindow(qint64 pid) = 0;
    // The focused element of the whole desktop (in the active application), or none.
    virtual AxRef systemFocused() = 0;
    // The active window of the application with process id `pid`, or none.
    virtual AxRef activeWindow(qint64 pid) {
        Q_UNUSED(pid);
        return nullptr;
    }
    // The time-out of every call from now on, for the whole process.
    virtual void setTimeout(double seconds) = 0;
    virtual double timeout() const { return 0.5; }

    // Runs `work` where the service asks its questions (its own thread), where each element call is made
    // at once; its calls end `seconds` from now (the time-out when 0). Returns at once. A service
    // without a thread of its own runs it here.
    virtual void post(std::function<void()> work, double seconds = 0) {
        Q_UNUSED(seconds);
        work();
    }
    // For the program's end: the service's thread ends once the work running has (by its calls' end);
    // work not begun is dropped and later work refused.
    virtual void stop() {}
    // Runs `work` as post() does and waits for its answer until its calls' end and a little more; none
    // when it did not answer in time. `work` must own what it uses: it may outlive the wait.
    template <typename T>
    std::optional<T> ask(std::function<T()> work, double seconds = 0);

    // The service in use (AT-SPI unless a test installed another).
    static Accessibility& shared();
    // Installs `service` (not owned); nullptr goes back to AT-SPI.
    static void setShared(Accessibility* service);
};

template <typename T>
std::optional<T> Accessibility::ask(std::function<T()> work, double seconds) {
    const double limit = seconds > 0 ? seconds : timeout();
    return askWithin<T>(int(limit * 1000), std::move(work),
                        [this, limit](std::function<void()> run) { post(std::move(run), limit); });
}
