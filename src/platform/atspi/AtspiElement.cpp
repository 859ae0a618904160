#include "platform/atspi/AtspiElement.h"

#include <atspi/atspi-constants.h>

#include <QHash>
#include <QList>
#include <utility>

using AtspiBus::Address;
using AtspiBus::Call;

namespace {

constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kText = "org.a11y.atspi.Text";
constexpr const char* kEditable = "org.a11y.atspi.EditableText";
constexpr const char* kComponent = "org.a11y.atspi.Component";
constexpr dbus_uint32_t kScreen = ATSPI_COORD_TYPE_SCREEN;

AxRole mapRole(unsigned role, bool multiLine) {
    switch (role) {
        case ATSPI_ROLE_ENTRY:
            return AxRole::TextField;
        case ATSPI_ROLE_TEXT:
            return multiLine ? AxRole::TextArea : AxRole::TextField;
        case ATSPI_ROLE_PASSWORD_TEXT:
            return AxRole::SecureTextField;
        case ATSPI_ROLE_COMBO_BOX:
            return AxRole::ComboBox;
        case ATSPI_ROLE_PUSH_BUTTON:
            return AxRole::Button;
        case ATSPI_ROLE_PUSH_BUTTON_MENU:
            return AxRole::PopUpButton;
        case ATSPI_ROLE_LINK:
            return AxRole::Link;
        case ATSPI_ROLE_IMAGE:
        case ATSPI_ROLE_ICON:
            return AxRole::Image;
        case ATSPI_ROLE_LABEL:
        case ATSPI_ROLE_STATIC:
            return AxRole::StaticText;
        case ATSPI_ROLE_RADIO_BUTTON:
            return AxRole::RadioButton;
        case ATSPI_ROLE_CHECK_BOX:
        case ATSPI_ROLE_TOGGLE_BUTTON:
            return AxRole::CheckBox;
        case ATSPI_ROLE_MENU_ITEM:
        case ATSPI_ROLE_CHECK_MENU_ITEM:
        case ATSPI_ROLE_RADIO_MENU_ITEM:
            return AxRole::MenuItem;
        case ATSPI_ROLE_TOOL_BAR:
            return AxRole::Toolbar;
        case ATSPI_ROLE_PAGE_TAB_LIST:
        case ATSPI_ROLE_PAGE_TAB:
            return AxRole::TabGroup;
        case ATSPI_ROLE_SLIDER:
            return AxRole::Slider;
        case ATSPI_ROLE_HEADING:
            return AxRole::Heading;
        case ATSPI_ROLE_TABLE_CELL:
            return AxRole::Cell;
        case ATSPI_ROLE_FRAME:
        case ATSPI_ROLE_WINDOW:
        case ATSPI_ROLE_DIALOG:
            return AxRole::Window;
        default:
            return AxRole::Other;
    }
}

// The roles that show words people read, whose text is read in bulk along with their children's roles.
bool showsText(unsigned role) {
    switch (role) {
        case ATSPI_ROLE_PARAGRAPH:
        case ATSPI_ROLE_SECTION:
        case ATSPI_ROLE_DOCUMENT_WEB:
        case ATSPI_ROLE_DOCUMENT_TEXT:
        case ATSPI_ROLE_DOCUMENT_FRAME:
        case ATSPI_ROLE_TEXT:
        case ATSPI_ROLE_LABEL:
        case ATSPI_ROLE_STATIC:
        case ATSPI_ROLE_HEADING:
        case ATSPI_ROLE_TABLE_CELL:
        case ATSPI_ROLE_LIST_ITEM:
        case ATSPI_ROLE_LINK:
        case ATSPI_ROLE_ENTRY:
        case ATSPI_ROLE_TERMINAL:
            return true;
        default:
            return false;
    }
}

bool answeredTrue(const AtspiBus::Reply& reply) { return AtspiBus::boolean(reply).value_or(false); }

std::optional<QRect> rectOf(const AtspiBus::Reply& reply) {
    const std::optional<std::vector<qint64>> v = AtspiBus::integers(reply);
    if (!v || v->size() != 4) return std::nullopt;
    return QRect(int((*v)[0]), int((*v)[1]), int((*v)[2]), int((*v)[3]));
}

}  // namespace

// The children of one parent from its one-call read, and what a walk asks of each of them next (role,
// text of those that show words, their own children), each read for all of them at once on first use.
// Accessibility thread only.
struct AtspiSiblings {
    std::vector<Address> addresses;

    std::optional<unsigned> role(int i) {
        if (!roles) {
            roles.emplace();
            for (const AtspiBus::Reply& reply : AtspiBus::callAll(addresses, Call{kAccessible, "GetRole", {}}))
                roles->push_back(AtspiBus::uint32(reply));
        }
        return (*roles)[size_t(i)];
    }
    // None when it is not read in bulk (not a role that shows words); else the text, none when it has none.
    std::optional<std::optional<QString>> text(int i) {
        const std::optional<unsigned> r = role(i);
        if (!r || !showsText(*r)) return std::nullopt;
        if (!texts) {
            std::vector<bool> wanted(addresses.size());
            for (size_t k = 0; k < addresses.size(); ++k) wanted[k] = (*roles)[k] && showsText(*(*roles)[k]);
            texts.emplace();
            for (const AtspiBus::Reply& reply : AtspiBus::callAll(addresses, Call{kText, "GetText", {0, -1}}, wanted))
                texts->push_back(AtspiBus::string(reply));
        }
        return (*texts)[size_t(i)];
    }
    std::optional<std::vector<Address>> children(int i) {
        if (!kids) {
            // A password field's children are never asked for.
            std::vector<Address> asked = addresses;
            for (size_t k = 0; k < asked.size(); ++k)
                if (!(*roles)[k] || *(*roles)[k] == ATSPI_ROLE_PASSWORD_TEXT) asked[k] = Address{};
            kids = AtspiElement::childrenOf(asked);
        }
        return (*kids)[size_t(i)];
    }

    std::optional<std::vector<std::optional<unsigned>>> roles;
    std::optional<std::vector<std::optional<QString>>> texts;
    std::optional<std::vector<std::optional<std::vector<Address>>>> kids;
};

AtspiElement::AtspiElement(Address address) : address_(std::move(address)) {}

AtspiElement::AtspiElement(std::shared_ptr<AtspiSiblings> siblings, int index)
    : address_(siblings->addresses[size_t(index)]), siblings_(std::move(siblings)), index_(index) {}

template <typename R, typename F>
R AtspiElement::ask(R fallback, F work) const {
    if (AtspiThread::onThread()) return work();
    // The element stays alive while the work runs, even when its caller stopped waiting.
    std::shared_ptr<const AtspiElement> self = shared_from_this();
    return AtspiThread::call<R>(fallback, [self, work] { return work(); });
}

std::vector<std::optional<std::vector<Address>>> AtspiElement::childrenOf(const std::vector<Address>& parents) {
    std::vector<std::optional<std::vector<Address>>> out(parents.size());
    const std::vector<AtspiBus::Reply> replies = AtspiBus::callAll(parents, Call{kAccessible, "GetChildren", {}});
    for (size_t i = 0; i < parents.size(); ++i) {
        if (!parents[i].valid()) continue;
        out[i] = AtspiBus::addresses(replies[i]);
        if (out[i] || !replies[i].message() ||
            qstrcmp(dbus_message_get_error_name(replies[i].message()), DBUS_ERROR_NO_REPLY) == 0)
            continue;
        // A toolkit without the one-call read: the count, then each child.
        const std::optional<int> count =
            AtspiBus::int32(AtspiBus::call(parents[i], AtspiBus::property(kAccessible, "ChildCount")));
        if (!count) continue;
        std::vector<Address> kids;
        for (int k = 0; k < *count && k < 400; ++k)
            if (std::optional<Address> child =
                    AtspiBus::address(AtspiBus::call(parents[i], Call{kAccessible, "GetChildAtIndex", {k}})))
                kids.push_back(*child);
        out[i] = std::move(kids);
    }
    return out;
}

std::vector<std::optional<std::vector<qint64>>> AtspiElement::statesOf(const std::vector<Address>& objects) {
    std::vector<std::optional<std::vector<qint64>>> out;
    out.reserve(objects.size());
    for (const AtspiBus::Reply& reply : AtspiBus::callAll(objects, Call{kAccessible, "GetState", {}}))
        out.push_back(AtspiBus::integers(reply));
    return out;
}

bool AtspiElement::holds(const std::optional<std::vector<qint64>>& states, int state) {
    if (!states || state < 0 || size_t(state / 32) >= states->size()) return false;
    return (quint32((*states)[size_t(state / 32)]) >> (state % 32)) & 1u;
}

std::optional<unsigned> AtspiElement::atspiRole() const {
    if (siblings_) return siblings_->role(index_);
    if (!role_) role_ = AtspiBus::uint32(AtspiBus::call(address_, Call{kAccessible, "GetRole", {}}));
    return role_;
}

bool AtspiElement::hasState(int state) const { return holds(statesOf({address_})[0], state); }

bool AtspiElement::hasInterface(const char* name) const {
    if (!interfaces_) {
        interfaces_ = AtspiBus::strings(AtspiBus::call(address_, Call{kAccessible, "GetInterfaces", {}}));
        if (!interfaces_) return false;  // asked again next time
    }
    return interfaces_->contains(QByteArray(name));
}

AxRole AtspiElement::role() const {
    return ask(AxRole::Other, [this] {
        const std::optional<unsigned> r = atspiRole();
        if (!r) return AxRole::Other;
        return mapRole(*r, *r == ATSPI_ROLE_TEXT && hasState(ATSPI_STATE_MULTI_LINE));
    });
}

QString AtspiElement::roleName() const {
    return ask(QString(), [this] {
        return AtspiBus::string(AtspiBus::call(address_, Call{kAccessible, "GetRoleName", {}})).value_or(QString());
    });
}

bool AtspiElement::secret() const {
    // Unknown counts as secret: a password must never be read by mistake.
    const std::optional<unsigned> r = atspiRole();
    return !r || *r == ATSPI_ROLE_PASSWORD_TEXT;
}

bool AtspiElement::countsUtf16() const {
    // The toolkit's name is a property of the application's root object, the same for all its objects.
    static QHash<QByteArray, bool> known;
    if (const auto it = known.constFind(address_.bus); it != known.constEnd()) return it.value();
    const std::optional<Address> app =
        AtspiBus::address(AtspiBus::call(address_, Call{kAccessible, "GetApplication", {}}));
    if (!app) return false;
    const std::optional<QString> toolkit =
        AtspiBus::string(AtspiBus::call(*app, AtspiBus::property("org.a11y.atspi.Application", "ToolkitName")));
    if (!toolkit) return false;
    const bool qt = toolkit->startsWith(QLatin1String("Qt"), Qt::CaseInsensitive);
    known.insert(address_.bus, qt);
    return qt;
}

std::optional<QString> AtspiElement::textBetween(int start, int end) const {
    return AtspiBus::string(AtspiBus::call(address_, Call{kText, "GetText", {start, end}}));
}

std::optional<std::pair<int, int>> AtspiElement::highlightOrCaret() const {
    const std::optional<int> selections = AtspiBus::int32(AtspiBus::call(address_, Call{kText, "GetNSelections", {}}));
    if (!selections) return std::nullopt;
    if (*selections > 0) {
        const std::optional<std::vector<qint64>> range =
            AtspiBus::integers(AtspiBus::call(address_, Call{kText, "GetSelection", {0}}));
        if (!range || range->size() != 2) return std::nullopt;
        return std::pair<int, int>{int((*range)[0]), int((*range)[1])};
    }
    const std::optional<int> caret =
        AtspiBus::int32(AtspiBus::call(address_, AtspiBus::property(kText, "CaretOffset")));
    if (!caret) return std::nullopt;
    return std::pair<int, int>{*caret, *caret};
}

std::optional<QString> AtspiElement::value() const {
    return ask(std::optional<QString>(), [this]() -> std::optional<QString> {
        if (secret()) return std::nullopt;
        if (siblings_)
            if (std::optional<std::optional<QString>> bulk = siblings_->text(index_)) return *bulk;
        return textBetween(0, -1);
    });
}

std::optional<QString> AtspiElement::selectedText() const {
    return ask(std::optional<QString>(), [this]() -> std::optional<QString> {
        if (secret()) return std::nullopt;
        const std::optional<std::pair<int, int>> range = highlightOrCaret();
        if (!range) return std::nullopt;
        if (range->second <= range->first) return QString();
        return textBetween(range->first, range->second);
    });
}

std::optional<int> AtspiElement::utf16Offset(int offset) const {
    if (offset <= 0 || countsUtf16()) return offset;
    const std::optional<QString> before = textBetween(0, offset);
    if (!before) return std::nullopt;
    return int(before->size());
}

std::optional<AxTextRange> AtspiElement::selectedRange() const {
    return ask(std::optional<AxTextRange>(), [this]() -> std::optional<AxTextRange> {
        if (secret()) return std::nullopt;
        const std::optional<std::pair<int, int>> range = highlightOrCaret();
        if (!range) return std::nullopt;
        const auto [start, end] = *range;
        if (start < 0) return AxTextRange{start, 0};  // the caller judges a range outside the text
        const std::optional<int> from = utf16Offset(start);
        const std::optional<int> to = end > start ? utf16Offset(end) : from;
        if (!from || !to) return std::nullopt;
        return AxTextRange{*from, *to - *from};
    });
}

bool AtspiElement::valueSettable() const {
    return ask(false, [this] { return hasInterface(kEditable) && hasState(ATSPI_STATE_EDITABLE); });
}

bool AtspiElement::selectedTextSettable() const {
    return ask(false,
               [this] { return hasInterface(kEditable) && hasInterface(kText) && hasState(ATSPI_STATE_EDITABLE); });
}

bool AtspiElement::editable() const {
    return ask(false, [this] { return hasState(ATSPI_STATE_EDITABLE); });
}

bool AtspiElement::setSelectedText(const QString& replacement) {
    return ask(false, [this, replacement] {
        if (secret()) return false;
        const std::optional<std::pair<int, int>> range = highlightOrCaret();
        if (!range) return false;
        const auto [start, end] = *range;
        if (start < 0 || end < start) return false;
        if (end > start && !answeredTrue(AtspiBus::call(address_, Call{kEditable, "DeleteText", {start, end}})))
            return false;
        if (replacement.isEmpty()) return true;
        const QByteArray utf8 = replacement.toUtf8();
        // Qt counts the length in UTF-16 units, the other toolkits in bytes.
        const int length = countsUtf16() ? int(replacement.size()) : int(utf8.size());
        return answeredTrue(AtspiBus::call(address_, Call{kEditable, "InsertText", {start, utf8, length}}));
    });
}

std::optional<int> AtspiElement::toolkitOffset(int utf16) const {
    if (utf16 <= 0 || countsUtf16()) return utf16;
    const std::optional<QString> all = textBetween(0, -1);
    if (!all || utf16 > all->size()) return std::nullopt;
    // The other toolkits count code points.
    return int(all->left(utf16).toUcs4().size());
}

bool AtspiElement::setSelectedRange(const AxTextRange& range) {
    return ask(false, [this, range] {
        if (secret() || range.location < 0 || range.length < 0) return false;
        const std::optional<int> start = toolkitOffset(range.location);
        const std::optional<int> end = toolkitOffset(range.location + range.length);
        if (!start || !end) return false;
        if (*end == *start) return answeredTrue(AtspiBus::call(address_, Call{kText, "SetCaretOffset", {*start}}));
        const std::optional<int> selections =
            AtspiBus::int32(AtspiBus::call(address_, Call{kText, "GetNSelections", {}}));
        if (!selections) return false;
        return *selections > 0 ? answeredTrue(AtspiBus::call(address_, Call{kText, "SetSelection", {0, *start, *end}}))
                               : answeredTrue(AtspiBus::call(address_, Call{kText, "AddSelection", {*start, *end}}));
    });
}

AxRef AtspiElement::window() const {
    return ask(AxRef(), [this]() -> AxRef {
        Address current = address_;
        for (int depth = 0; depth < 64; ++depth) {
            const std::optional<unsigned> role =
                depth == 0 ? atspiRole() : AtspiBus::uint32(AtspiBus::call(current, Call{kAccessible, "GetRole", {}}));
            if (!role) return nullptr;
            if (mapRole(*role, false) == AxRole::Window) return std::make_shared<AtspiElement>(current);
            const std::optional<Address> parent =
                AtspiBus::address(AtspiBus::call(current, AtspiBus::property(kAccessible, "Parent")));
            if (!parent || !parent->valid() || parent->path == "/org/a11y/atspi/null") return nullptr;
            const std::optional<unsigned> parentRole =
                AtspiBus::uint32(AtspiBus::call(*parent, Call{kAccessible, "GetRole", {}}));
            // A top-level object whose role is not a window's still stands for its window.
            if (!parentRole || *parentRole == ATSPI_ROLE_APPLICATION)
                return depth == 0 ? nullptr : std::make_shared<AtspiElement>(current);
            current = *parent;
        }
        return nullptr;
    });
}

QString AtspiElement::title() const {
    return ask(QString(), [this] {
        return AtspiBus::string(AtspiBus::call(address_, AtspiBus::property(kAccessible, "Name"))).value_or(QString());
    });
}

std::optional<QPoint> AtspiElement::position() const {
    return ask(std::optional<QPoint>(), [this]() -> std::optional<QPoint> {
        const std::optional<std::vector<qint64>> v =
            AtspiBus::integers(AtspiBus::call(address_, Call{kComponent, "GetPosition", {kScreen}}));
        if (!v || v->size() != 2) return std::nullopt;
        return QPoint(int((*v)[0]), int((*v)[1]));
    });
}

bool AtspiElement::focus() {
    return ask(false, [this] { return answeredTrue(AtspiBus::call(address_, Call{kComponent, "GrabFocus", {}})); });
}

bool AtspiElement::readable() const {
    return ask(false, [this] {
        const std::optional<unsigned> r = atspiRole();
        return r && showsText(*r);
    });
}

bool AtspiElement::same(const AxElement& other) const {
    // Addresses are fixed at creation: nothing is asked of the bus here.
    const auto* that = dynamic_cast<const AtspiElement*>(&other);
    if (!that) return false;
    return that == this || (address_.valid() && address_ == that->address_);
}

QList<AxRef> AtspiElement::children(int limit) const {
    return ask(QList<AxRef>(), [this, limit]() -> QList<AxRef> {
        if (limit <= 0 || secret()) return {};
        std::optional<std::vector<Address>> kids =
            siblings_ ? siblings_->children(index_) : std::move(childrenOf({address_})[0]);
        if (!kids) return {};
        return adopt(std::move(*kids), limit);
    });
}

QList<AxRef> AtspiElement::adopt(std::vector<Address> addresses, int limit) const {
    if (int(addresses.size()) > limit) addresses.resize(size_t(limit));
    auto siblings = std::make_shared<AtspiSiblings>();
    siblings->addresses = std::move(addresses);
    QList<AxRef> out;
    out.reserve(qsizetype(siblings->addresses.size()));
    for (size_t i = 0; i < siblings->addresses.size(); ++i)
        out.append(std::make_shared<AtspiElement>(siblings, int(i)));
    return out;
}

std::optional<QRect> AtspiElement::frame() const {
    return ask(std::optional<QRect>(), [this]() -> std::optional<QRect> {
        const std::optional<QRect> r = rectOf(AtspiBus::call(address_, Call{kComponent, "GetExtents", {kScreen}}));
        if (!r || r->width() < 0 || r->height() < 0) return std::nullopt;
        return r;
    });
}

std::optional<QRect> AtspiElement::boundsForRange(const AxTextRange& range) const {
    return ask(std::optional<QRect>(), [this, range]() -> std::optional<QRect> {
        if (secret() || range.location < 0 || range.length <= 0) return std::nullopt;
        const std::optional<int> start = toolkitOffset(range.location);
        const std::optional<int> end = toolkitOffset(range.location + range.length);
        if (!start || !end) return std::nullopt;
        return rectOf(AtspiBus::call(address_, Call{kText, "GetRangeExtents", {*start, *end, kScreen}}));
    });
}
