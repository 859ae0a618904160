#pragma once
// One accessible object on the accessibility bus, behind the program's element interface.
#include "platform/Accessibility.h"

typedef struct _AtspiAccessible AtspiAccessible;

class AtspiElement final : public AxElement {
public:
    // Takes a reference of its own on `object`.
    explicit AtspiElement(AtspiAccessible* object);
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

    AtspiAccessible* object() const { return object_; }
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

    AtspiAccessible* object_;
};
