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

}  // namespace

AtspiElement::AtspiElement(AtspiAccessible* object) : object_(object) {
    if (object_) g_object_ref(object_);
}

AtspiElement::~AtspiElement() {
    if (object_) g_object_unref(object_);
}

bool AtspiElement::hasState(int state) const {
    Ref<AtspiStateSet> states(atspi_accessible_get_state_set(object_));
    return states && atspi_state_set_contains(states.get(), AtspiStateType(state));
}

AxRole AtspiElement::role() const {
    Error error;
    const AtspiRole role = atspi_accessible_get_role(object_, error);
    if (error.failed()) return AxRole::Other;
    return mapRole(role, role == ATSPI_ROLE_TEXT && hasState(ATSPI_STATE_MULTI_LINE));
}

QString AtspiElement::roleName() const {
    Error error;
    return take(atspi_accessible_get_role_name(object_, error)).value_or(QString());
}

bool AtspiElement::secret() const {
    Error error;
    const AtspiRole role = atspi_accessible_get_role(object_, error);
    // Unknown counts as secret: a password must never be read by mistake.
    return error.failed() || role == ATSPI_ROLE_PASSWORD_TEXT;
}

bool AtspiElement::countsUtf16() const {
    // The toolkit's name is a property of the application's root object.
    Error appError;
    Ref<AtspiAccessible> app(atspi_accessible_get_application(object_, appError));
    if (appError.failed() || !app) return false;
    Error error;
    const std::optional<QString> toolkit = take(atspi_accessible_get_toolkit_name(app.get(), error));
    return toolkit && toolkit->startsWith(QLatin1String("Qt"), Qt::CaseInsensitive);
}

std::optional<QString> AtspiElement::value() const {
    if (secret()) return std::nullopt;
    Ref<AtspiText> text(atspi_accessible_get_text_iface(object_));
    if (!text) return std::nullopt;
    Error countError;
    const int count = atspi_text_get_character_count(text.get(), countError);
    if (countError.failed() || count < 0) return std::nullopt;
    return textBetween(text.get(), 0, count);
}

std::optional<QString> AtspiElement::selectedText() const {
    if (secret()) return std::nullopt;
    Ref<AtspiText> text(atspi_accessible_get_text_iface(object_));
    if (!text) return std::nullopt;
    const std::optional<std::pair<int, int>> range = highlightOrCaret(text.get());
    if (!range) return std::nullopt;
    if (range->second <= range->first) return QString();
    return textBetween(text.get(), range->first, range->second);
}

std::optional<int> AtspiElement::utf16Offset(int offset) const {
    if (offset <= 0 || countsUtf16()) return offset;
    Ref<AtspiText> text(atspi_accessible_get_text_iface(object_));
    if (!text) return std::nullopt;
    const std::optional<QString> before = textBetween(text.get(), 0, offset);
    if (!before) return std::nullopt;
    return int(before->size());
}

std::optional<AxTextRange> AtspiElement::selectedRange() const {
    if (secret()) return std::nullopt;
    Ref<AtspiText> text(atspi_accessible_get_text_iface(object_));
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
    Ref<AtspiEditableText> editable(atspi_accessible_get_editable_text_iface(object_));
    return bool(editable) && hasState(ATSPI_STATE_EDITABLE);
}

bool AtspiElement::valueSettable() const { return editableText(); }

bool AtspiElement::selectedTextSettable() const {
    if (!editableText()) return false;
    Ref<AtspiText> text(atspi_accessible_get_text_iface(object_));
    return bool(text);
}

bool AtspiElement::editable() const { return hasState(ATSPI_STATE_EDITABLE); }

bool AtspiElement::setSelectedText(const QString& replacement) {
    if (secret()) return false;
    Ref<AtspiEditableText> editable(atspi_accessible_get_editable_text_iface(object_));
    Ref<AtspiText> text(atspi_accessible_get_text_iface(object_));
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
    Ref<AtspiText> text(atspi_accessible_get_text_iface(object_));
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
    AtspiAccessible* current = object_;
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
    Error error;
    return take(atspi_accessible_get_name(object_, error)).value_or(QString());
}

std::optional<QPoint> AtspiElement::position() const {
    Ref<AtspiComponent> component(atspi_accessible_get_component_iface(object_));
    if (!component) return std::nullopt;
    Error error;
    AtspiPoint* point = atspi_component_get_position(component.get(), ATSPI_COORD_TYPE_SCREEN, error);
    if (error.failed() || !point) return std::nullopt;
    const QPoint result(point->x, point->y);
    g_free(point);
    return result;
}

bool AtspiElement::focus() {
    Ref<AtspiComponent> component(atspi_accessible_get_component_iface(object_));
    if (!component) return false;
    Error error;
    return atspi_component_grab_focus(component.get(), error) && !error.failed();
}

bool AtspiElement::same(const AxElement& other) const {
    const auto* that = dynamic_cast<const AtspiElement*>(&other);
    if (!that) return false;
    if (that->object_ == object_) return true;
    const AtspiObject* a = ATSPI_OBJECT(object_);
    const AtspiObject* b = ATSPI_OBJECT(that->object_);
    if (!a->app || !b->app || !a->path || !b->path) return false;
    return g_strcmp0(a->app->bus_name, b->app->bus_name) == 0 && g_strcmp0(a->path, b->path) == 0;
}

QList<AxRef> AtspiElement::children(int limit) const {
    QList<AxRef> out;
    if (secret()) return out;
    Error error;
    const int count = atspi_accessible_get_child_count(object_, error);
    if (error.failed() || count <= 0) return out;
    const int wanted = qMin(count, limit);
    out.reserve(wanted);
    for (int i = 0; i < wanted; ++i) {
        Error childError;
        Ref<AtspiAccessible> child(atspi_accessible_get_child_at_index(object_, i, childError));
        if (childError.failed() || !child) continue;
        out.append(std::make_shared<AtspiElement>(child.get()));
    }
    return out;
}

std::optional<QRect> AtspiElement::frame() const {
    Ref<AtspiComponent> component(atspi_accessible_get_component_iface(object_));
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
    Ref<AtspiText> text(atspi_accessible_get_text_iface(object_));
    if (!text) return std::nullopt;
    Error error;
    AtspiRect* rect = atspi_text_get_range_extents(text.get(), *start, *end, ATSPI_COORD_TYPE_SCREEN, error);
    if (error.failed() || !rect) return std::nullopt;
    const QRect result(rect->x, rect->y, rect->width, rect->height);
    g_free(rect);
    return result;
}
