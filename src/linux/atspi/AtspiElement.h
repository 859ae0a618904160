#pragma once
// One accessible object on the accessibility bus, behind the program's element interface. It is known by
// its address only; every question is asked on the accessibility thread (a caller elsewhere waits for
// the answer at most the time-out) and reads as none / false when it fails.
#include <memory>
#include <optional>
#include <vector>

#include "platform/Accessibility.h"
#include "linux/atspi/AtspiBus.h"
#include "linux/atspi/AtspiThread.h"

struct AtspiSiblings;

class AtspiElement final : public AxElement, public std::enable_shared_from_this<AtspiElement> {
public:
    // Whether an object is a password field: known to be, known not to be, or not known (it did not
    // answer), which counts as one wherever text could be read.
    enum class Secret { No, Yes, Unknown };
    // The one judgement of an object by its own role (an AT-SPI role; none when unreadable). An object
    // counts as a password field when it or any object above it is one: its role reads as a secure
    // text field and nothing of it (text, highlight, caret, children) is ever read.
    static Secret judge(std::optional<unsigned> role);
    static Secret both(Secret a, Secret b);

    // `above`: whether a password field stands above the object, when the caller found that out on its
    // way down; otherwise its parents are asked when it matters.
    explicit AtspiElement(AtspiBus::Address address, std::optional<Secret> above = std::nullopt);
    // Object `index` of one level of a walk: its role, text, name and children are read in bulk with
    // those of the objects after it in the level, since a walk visits them one after the other.
    AtspiElement(std::shared_ptr<AtspiSiblings> siblings, int index);

    AxRole role() const override;
    QString roleName() const override;
    std::optional<QString> value() const override;
    std::optional<QString> selectedText() const override;
    std::optional<AxTextRange> selectedRange() const override;
    bool valueSettable() const override;
    bool selectedTextSettable() const override;
    bool editable() const override;
    bool setSelectedText(const QString& text) override;
    bool setSelectedRange(const AxTextRange& range) override;
    AxRef window() const override;
    QString title() const override;
    std::optional<QPoint> position() const override;
    bool focus() override;
    bool same(const AxElement& other) const override;
    QList<AxRef> children(int limit) const override;
    std::optional<QRect> frame() const override;
    bool readable() const override;
    std::optional<QRect> boundsForRange(const AxTextRange& range) const override;
    // Through the Collection interface (GTK 3 answers it; Qt does not).
    std::optional<QList<AxRef>> readableDescendants(int limit) const override;

    const AtspiBus::Address& address() const { return address_; }

    // Accessibility thread only. The AT-SPI role, none when unreadable (kept: it never changes).
    std::optional<unsigned> atspiRole() const;
    // Whether the object's state set holds `state` (an AtspiStateType).
    bool hasState(int state) const;

    // The children of each of `parents` in order, one call each, all sent at once (one by one for a
    // program without the one-call read); none for a parent whose children could not be read.
    static std::vector<std::optional<std::vector<AtspiBus::Address>>> childrenOf(
        const std::vector<AtspiBus::Address>& parents);
    // The state sets of `objects` (two 32-bit words), asked all at once.
    static std::vector<std::optional<std::vector<qint64>>> statesOf(const std::vector<AtspiBus::Address>& objects);
    static bool holds(const std::optional<std::vector<qint64>>& states, int state);
    // The roles of `objects`, asked all at once; none where unreadable.
    static std::vector<std::optional<unsigned>> rolesOf(const std::vector<AtspiBus::Address>& objects);

private:
    // Runs `ask` on the accessibility thread (at once when already there); `fallback` when it did not
    // answer within the time-out.
    template <typename R, typename F>
    R ask(R fallback, F ask) const;

    // The object's own role and what stands above it, judged as one.
    Secret secrecy() const;
    Secret aboveFromParents() const;
    bool secret() const;
    bool hasInterface(const char* name) const;
    // Whether text offsets of this object count UTF-16 units (Qt) rather than characters.
    bool countsUtf16() const;
    std::optional<QString> textBetween(int start, int end) const;
    // The first highlight, or the caret as an empty range, in the toolkit's own offsets.
    std::optional<std::pair<int, int>> highlightOrCaret() const;
    std::optional<int> utf16Offset(int offset) const;
    std::optional<int> toolkitOffset(int utf16) const;
    // Elements for objects [first, first + count) of `level`.
    static QList<AxRef> adopt(const std::shared_ptr<AtspiSiblings>& level, int first, int count);

    AtspiBus::Address address_;
    std::shared_ptr<AtspiSiblings> siblings_;
    int index_ = -1;
    // Read once on the accessibility thread.
    mutable std::optional<unsigned> role_;
    mutable std::optional<QList<QByteArray>> interfaces_;
    mutable std::optional<Secret> above_;
};
