#pragma once
// One accessible object on the accessibility bus, behind the program's element interface.
#include <memory>

#include "platform/Accessibility.h"
#include "platform/atspi/AtspiBus.h"

typedef struct _AtspiAccessible AtspiAccessible;
struct AtspiSiblings;

class AtspiElement final : public AxElement, public std::enable_shared_from_this<AtspiElement> {
public:
    // Takes a reference of its own on `object`.
    explicit AtspiElement(AtspiAccessible* object);
    // Child `index` of a parent's children read in one call: known by its address, its role, text and
    // children read in bulk for all the siblings at once; its libatspi object is fetched only when
    // something else is asked.
    AtspiElement(std::shared_ptr<AtspiSiblings> siblings, int index);
    ~AtspiElement() override;
    AtspiElement(const AtspiElement&) = delete;
    AtspiElement& operator=(const AtspiElement&) = delete;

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
    std::optional<QRect> boundsForRange(const AxTextRange& range) const override;

    // The libatspi object; null when a child read in bulk is no longer where it was.
    AtspiAccessible* object() const;
    // Whether the object's state set holds `state` (an AtspiStateType).
    bool hasState(int state) const;

private:
    bool secret() const;
    bool editableText() const;
    // Whether text offsets of this object count UTF-16 units (Qt) rather than characters.
    bool countsUtf16() const;
    // The UTF-16 index of character offset `offset` of the object's text.
    std::optional<int> utf16Offset(int offset) const;
    // The toolkit's offset of a UTF-16 offset into the value; none on failure.
    std::optional<int> toolkitOffset(int utf16) const;

    AtspiBus::Address address() const;
    // The children one by one through libatspi, for a toolkit without the one-call read.
    QList<AxRef> childrenOneByOne(int limit) const;
    // `addresses` as elements, children of this one.
    QList<AxRef> adopt(std::vector<AtspiBus::Address> addresses, int limit) const;

    mutable AtspiAccessible* object_ = nullptr;
    std::shared_ptr<AtspiSiblings> siblings_;
    int index_ = -1;
};
