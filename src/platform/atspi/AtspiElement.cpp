#include "platform/atspi/AtspiElement.h"

#include <QList>
#include <utility>

#include "platform/atspi/AtspiCall.h"

using AtspiCall::Error;
using AtspiCall::Ref;
using AtspiCall::take;

namespace {

AxRole mapRole(AtspiRole role, bool multiLine) {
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

// A run of the text, in the toolkit's own offsets; none on failure.
std::optional<QString> textBetween(AtspiText* text, int start, int end) {
    Error error;
    std::optional<QString> run = take(atspi_text_get_text(text, start, end, error));
    if (error.failed()) return std::nullopt;
    return run;
}

// The first highlight, or the caret as an empty range, in the toolkit's own offsets; none on failure.
std::optional<std::pair<int, int>> highlightOrCaret(AtspiText* text) {
    Error countError;
    const int selections = atspi_text_get_n_selections(text, countError);
    if (countError.failed()) return std::nullopt;
    if (selections > 0) {
        Error error;
        AtspiRange* range = atspi_text_get_selection(text, 0, error);
        if (error.failed() || !range) return std::nullopt;
        const std::pair<int, int> result{range->start_offset, range->end_offset};
        g_free(range);
        return result;
    }
    Error error;
    const int caret = atspi_text_get_caret_offset(text, error);
    if (error.failed()) return std::nullopt;
    return std::pair<int, int>{caret, caret};
}

// The interfaces of an object that may be gone (null): none then.
AtspiText* textOf(AtspiAccessible* object) { return object ? atspi_accessible_get_text_iface(object) : nullptr; }
AtspiEditableText* editableOf(AtspiAccessible* object) {
    return object ? atspi_accessible_get_editable_text_iface(object) : nullptr;
}
AtspiComponent* componentOf(AtspiAccessible* object) {
    return object ? atspi_accessible_get_component_iface(object) : nullptr;
}

// The roles whose text is read in bulk along with their children's roles: those that show words.
bool showsText(unsigned role) {
    switch (role) {
        case ATSPI_ROLE_LABEL:
        case ATSPI_ROLE_STATIC:
        case ATSPI_ROLE_TEXT:
        case ATSPI_ROLE_ENTRY:
        case ATSPI_ROLE_HEADING:
        case ATSPI_ROLE_TABLE_CELL:
            return true;
        default:
            return false;
    }
}

}  // namespace

// The children of one parent from its one-call read, and what the walk asks of each of them next (role,
// text of those that show words, their own children), each read for all of them at once on first use:
// a walk visits siblings one after the other.
struct AtspiSiblings {
    std::shared_ptr<const AtspiElement> parent;
    std::vector<AtspiBus::Address> addresses;

    std::optional<dbus_uint32_t> role(int i) {
        if (!roles) roles = AtspiBus::roles(addresses);
        return (*roles)[size_t(i)];
    }
    // None when it is not read in bulk (not a role that shows words); else the text, none when it has none.
    std::optional<std::optional<QString>> text(int i) {
        const std::optional<dbus_uint32_t> r = role(i);
        if (!r || !showsText(*r)) return std::nullopt;
        if (!texts) {
            std::vector<bool> wanted(addresses.size());
            for (size_t k = 0; k < addresses.size(); ++k) wanted[k] = (*roles)[k] && showsText(*(*roles)[k]);
            texts = AtspiBus::texts(addresses, wanted);
        }
        return (*texts)[size_t(i)];
    }
    std::optional<std::vector<AtspiBus::Address>> children(int i) {
        if (!kids) {
            // A password field's children are never asked for.
            std::vector<AtspiBus::Address> asked = addresses;
            for (size_t k = 0; k < asked.size(); ++k)
                if (!(*roles)[k] || *(*roles)[k] == ATSPI_ROLE_PASSWORD_TEXT) asked[k] = AtspiBus::Address{};
            kids = AtspiBus::children(asked);
        }
        return (*kids)[size_t(i)];
    }

    std::optional<std::vector<std::optional<dbus_uint32_t>>> roles;
    std::optional<std::vector<std::optional<QString>>> texts;
    std::optional<std::vector<std::optional<std::vector<AtspiBus::Address>>>> kids;
};

AtspiElement::AtspiElement(AtspiAccessible* object) : object_(object) {
    if (object_) g_object_ref(object_);
}

AtspiElement::AtspiElement(std::shared_ptr<AtspiSiblings> siblings, int index)
    : siblings_(std::move(siblings)), index_(index) {}

AtspiElement::~AtspiElement() {
    if (object_) g_object_unref(object_);
}

AtspiAccessible* AtspiElement::object() const {
    if (object_ || !siblings_) return object_;
    AtspiAccessible* parent = siblings_->parent->object();
    if (!parent) return nullptr;
    Error error;
    AtspiAccessible* child = atspi_accessible_get_child_at_index(parent, index_, error);
    if (error.failed() || !child) return nullptr;
    // The tree may have changed since the bulk read: only the same object will do.
    if (g_strcmp0(ATSPI_OBJECT(child)->path, siblings_->addresses[size_t(index_)].path.constData()) != 0) {
        g_object_unref(child);
        return nullptr;
    }
    object_ = child;
    return object_;
}

AtspiBus::Address AtspiElement::address() const {
    if (siblings_) return siblings_->addresses[size_t(index_)];
    AtspiBus::Address a;
    AtspiAccessible* self = object();
    if (!self) return a;
    const AtspiObject* o = ATSPI_OBJECT(self);
    if (!o->app || !o->app->bus || !o->app->bus_name || !o->path) return a;
    a.connection = o->app->bus;
    a.bus = QByteArray(o->app->bus_name);
    a.path = QByteArray(o->path);
    return a;
}

bool AtspiElement::hasState(int state) const {
    AtspiAccessible* self = object();
    if (!self) return false;
    Ref<AtspiStateSet> states(atspi_accessible_get_state_set(self));
    return states && atspi_state_set_contains(states.get(), AtspiStateType(state));
}

AxRole AtspiElement::role() const {
    AtspiRole role = ATSPI_ROLE_INVALID;
    if (siblings_) {
        const std::optional<dbus_uint32_t> bulk = siblings_->role(index_);
        if (!bulk) return AxRole::Other;
        role = AtspiRole(*bulk);
    } else {
        AtspiAccessible* self = object();
        if (!self) return AxRole::Other;
        Error error;
        role = atspi_accessible_get_role(self, error);
        if (error.failed()) return AxRole::Other;
    }
    return mapRole(role, role == ATSPI_ROLE_TEXT && hasState(ATSPI_STATE_MULTI_LINE));
}

QString AtspiElement::roleName() const {
    AtspiAccessible* self = object();
    if (!self) return QString();
    Error error;
    return take(atspi_accessible_get_role_name(self, error)).value_or(QString());
}

bool AtspiElement::secret() const {
    if (siblings_) {
        // Unknown counts as secret: a password must never be read by mistake.
        const std::optional<dbus_uint32_t> bulk = siblings_->role(index_);
        return !bulk || *bulk == ATSPI_ROLE_PASSWORD_TEXT;
    }
    AtspiAccessible* self = object();
    if (!self) return true;
    Error error;
    const AtspiRole role = atspi_accessible_get_role(self, error);
    // Unknown counts as secret: a password must never be read by mistake.
    return error.failed() || role == ATSPI_ROLE_PASSWORD_TEXT;
}

bool AtspiElement::countsUtf16() const {
    // The toolkit's name is a property of the application's root object.
    AtspiAccessible* self = object();
    if (!self) return false;
    Error appError;
    Ref<AtspiAccessible> app(atspi_accessible_get_application(self, appError));
    if (appError.failed() || !app) return false;
    Error error;
    const std::optional<QString> toolkit = take(atspi_accessible_get_toolkit_name(app.get(), error));
    return toolkit && toolkit->startsWith(QLatin1String("Qt"), Qt::CaseInsensitive);
}

std::optional<QString> AtspiElement::value() const {
    if (secret()) return std::nullopt;
    if (siblings_)
        if (std::optional<std::optional<QString>> bulk = siblings_->text(index_)) return *bulk;
    Ref<AtspiText> text(textOf(object()));
    if (!text) return std::nullopt;
    Error countError;
    const int count = atspi_text_get_character_count(text.get(), countError);
    if (countError.failed() || count < 0) return std::nullopt;
    return textBetween(text.get(), 0, count);
}

std::optional<QString> AtspiElement::selectedText() const {
    if (secret()) return std::nullopt;
    Ref<AtspiText> text(textOf(object()));
    if (!text) return std::nullopt;
    const std::optional<std::pair<int, int>> range = highlightOrCaret(text.get());
    if (!range) return std::nullopt;
    if (range->second <= range->first) return QString();
    return textBetween(text.get(), range->first, range->second);
}

std::optional<int> AtspiElement::utf16Offset(int offset) const {
    if (offset <= 0 || countsUtf16()) return offset;
    Ref<AtspiText> text(textOf(object()));
    if (!text) return std::nullopt;
    const std::optional<QString> before = textBetween(text.get(), 0, offset);
    if (!before) return std::nullopt;
    return int(before->size());
}

std::optional<AxTextRange> AtspiElement::selectedRange() const {
    if (secret()) return std::nullopt;
    Ref<AtspiText> text(textOf(object()));
    if (!text) return std::nullopt;
    const std::optional<std::pair<int, int>> range = highlightOrCaret(text.get());
    if (!range) return std::nullopt;
    const auto [start, end] = *range;
    if (start < 0) return AxTextRange{start, 0};  // the caller judges a range outside the text
    const std::optional<int> from = utf16Offset(start);
    const std::optional<int> to = end > start ? utf16Offset(end) : from;
    if (!from || !to) return std::nullopt;
    return AxTextRange{*from, *to - *from};
}

bool AtspiElement::editableText() const {
    Ref<AtspiEditableText> editable(editableOf(object()));
    return bool(editable) && hasState(ATSPI_STATE_EDITABLE);
}

bool AtspiElement::valueSettable() const { return editableText(); }

bool AtspiElement::selectedTextSettable() const {
    if (!editableText()) return false;
    Ref<AtspiText> text(textOf(object()));
    return bool(text);
}

bool AtspiElement::editable() const { return hasState(ATSPI_STATE_EDITABLE); }

bool AtspiElement::setSelectedText(const QString& replacement) {
    if (secret()) return false;
    Ref<AtspiEditableText> editable(editableOf(object()));
    Ref<AtspiText> text(textOf(object()));
    if (!editable || !text) return false;
    const std::optional<std::pair<int, int>> range = highlightOrCaret(text.get());
    if (!range) return false;
    const auto [start, end] = *range;
    if (start < 0 || end < start) return false;
    if (end > start) {
        Error error;
        if (!atspi_editable_text_delete_text(editable.get(), start, end, error) || error.failed()) return false;
    }
    if (replacement.isEmpty()) return true;
    const QByteArray utf8 = replacement.toUtf8();
    // Qt counts the length in UTF-16 units, the other toolkits in bytes.
    const int length = countsUtf16() ? int(replacement.size()) : int(utf8.size());
    Error error;
    return atspi_editable_text_insert_text(editable.get(), start, utf8.constData(), length, error) && !error.failed();
}

std::optional<int> AtspiElement::toolkitOffset(int utf16) const {
    if (utf16 <= 0 || countsUtf16()) return utf16;
    const std::optional<QString> all = value();
    if (!all || utf16 > all->size()) return std::nullopt;
    // The other toolkits count code points.
    return int(all->left(utf16).toUcs4().size());
}

bool AtspiElement::setSelectedRange(const AxTextRange& range) {
    if (secret() || range.location < 0 || range.length < 0) return false;
    Ref<AtspiText> text(textOf(object()));
    if (!text) return false;
    const std::optional<int> start = toolkitOffset(range.location);
    const std::optional<int> end = toolkitOffset(range.location + range.length);
    if (!start || !end) return false;
    if (*end == *start) {
        Error error;
        return atspi_text_set_caret_offset(text.get(), *start, error) && !error.failed();
    }
    Error countError;
    const int selections = atspi_text_get_n_selections(text.get(), countError);
    if (countError.failed()) return false;
    Error error;
    const bool set = selections > 0 ? atspi_text_set_selection(text.get(), 0, *start, *end, error)
                                    : atspi_text_add_selection(text.get(), *start, *end, error);
    return set && !error.failed();
}

AxRef AtspiElement::window() const {
    AtspiAccessible* current = object();
    if (!current) return nullptr;
    g_object_ref(current);
    for (int depth = 0; depth < 64; ++depth) {
        Error roleError;
        const AtspiRole role = atspi_accessible_get_role(current, roleError);
        if (roleError.failed()) break;
        if (mapRole(role, false) == AxRole::Window) {
            auto found = std::make_shared<AtspiElement>(current);
            g_object_unref(current);
            return found;
        }
        Error error;
        AtspiAccessible* parent = atspi_accessible_get_parent(current, error);
        if (error.failed() || !parent) break;
        Error parentRoleError;
        const bool top = atspi_accessible_get_role(parent, parentRoleError) == ATSPI_ROLE_APPLICATION;
        if (top || parentRoleError.failed()) {
            // A top-level object whose role is not a window's still stands for its window.
            auto found = depth == 0 ? nullptr : std::make_shared<AtspiElement>(current);
            g_object_unref(parent);
            g_object_unref(current);
            return found;
        }
        g_object_unref(current);
        current = parent;
    }
    g_object_unref(current);
    return nullptr;
}

QString AtspiElement::title() const {
    AtspiAccessible* self = object();
    if (!self) return QString();
    Error error;
    return take(atspi_accessible_get_name(self, error)).value_or(QString());
}

std::optional<QPoint> AtspiElement::position() const {
    Ref<AtspiComponent> component(componentOf(object()));
    if (!component) return std::nullopt;
    Error error;
    AtspiPoint* point = atspi_component_get_position(component.get(), ATSPI_COORD_TYPE_SCREEN, error);
    if (error.failed() || !point) return std::nullopt;
    const QPoint result(point->x, point->y);
    g_free(point);
    return result;
}

bool AtspiElement::focus() {
    Ref<AtspiComponent> component(componentOf(object()));
    if (!component) return false;
    Error error;
    return atspi_component_grab_focus(component.get(), error) && !error.failed();
}

bool AtspiElement::same(const AxElement& other) const {
    const auto* that = dynamic_cast<const AtspiElement*>(&other);
    if (!that) return false;
    if (that == this || (object_ && that->object_ == object_)) return true;
    const AtspiBus::Address a = address();
    const AtspiBus::Address b = that->address();
    if (a.bus.isEmpty() || b.bus.isEmpty() || a.path.isEmpty() || b.path.isEmpty()) return false;
    return a.bus == b.bus && a.path == b.path;
}

QList<AxRef> AtspiElement::children(int limit) const {
    if (secret() || limit <= 0) return {};
    std::optional<std::vector<AtspiBus::Address>> kids;
    if (siblings_) {
        kids = siblings_->children(index_);
    } else {
        const AtspiBus::Address self = address();
        if (!self.path.isEmpty()) kids = std::move(AtspiBus::children({self})[0]);
    }
    if (!kids) return childrenOneByOne(limit);
    return adopt(std::move(*kids), limit);
}

QList<AxRef> AtspiElement::adopt(std::vector<AtspiBus::Address> addresses, int limit) const {
    if (int(addresses.size()) > limit) addresses.resize(size_t(limit));
    auto siblings = std::make_shared<AtspiSiblings>();
    siblings->parent = shared_from_this();
    siblings->addresses = std::move(addresses);
    QList<AxRef> out;
    out.reserve(qsizetype(siblings->addresses.size()));
    for (size_t i = 0; i < siblings->addresses.size(); ++i)
        out.append(std::make_shared<AtspiElement>(siblings, int(i)));
    return out;
}

QList<AxRef> AtspiElement::childrenOneByOne(int limit) const {
    QList<AxRef> out;
    AtspiAccessible* self = object();
    if (!self) return out;
    Error error;
    const int count = atspi_accessible_get_child_count(self, error);
    if (error.failed() || count <= 0) return out;
    const int wanted = qMin(count, limit);
    out.reserve(wanted);
    for (int i = 0; i < wanted; ++i) {
        Error childError;
        Ref<AtspiAccessible> child(atspi_accessible_get_child_at_index(self, i, childError));
        if (childError.failed() || !child) continue;
        out.append(std::make_shared<AtspiElement>(child.get()));
    }
    return out;
}

std::optional<QRect> AtspiElement::frame() const {
    Ref<AtspiComponent> component(componentOf(object()));
    if (!component) return std::nullopt;
    Error error;
    AtspiRect* rect = atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, error);
    if (error.failed() || !rect) return std::nullopt;
    const QRect result(rect->x, rect->y, rect->width, rect->height);
    g_free(rect);
    if (result.width() < 0 || result.height() < 0) return std::nullopt;
    return result;
}

std::optional<QRect> AtspiElement::boundsForRange(const AxTextRange& range) const {
    if (secret() || range.location < 0 || range.length <= 0) return std::nullopt;
    const std::optional<int> start = toolkitOffset(range.location);
    const std::optional<int> end = toolkitOffset(range.location + range.length);
    if (!start || !end) return std::nullopt;
    Ref<AtspiText> text(textOf(object()));
    if (!text) return std::nullopt;
    Error error;
    AtspiRect* rect = atspi_text_get_range_extents(text.get(), *start, *end, ATSPI_COORD_TYPE_SCREEN, error);
    if (error.failed() || !rect) return std::nullopt;
    const QRect result(rect->x, rect->y, rect->width, rect->height);
    g_free(rect);
    return result;
}
