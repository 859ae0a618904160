#include "linux/atspi/AtspiElement.h"

#include <atspi/atspi-constants.h>

#include <QHash>
#include <QList>
#include <QSet>
#include <algorithm>
#include <utility>

using AtspiBus::Address;
using AtspiBus::Call;

namespace {

constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kText = "org.a11y.atspi.Text";
constexpr const char* kEditable = "org.a11y.atspi.EditableText";
constexpr const char* kComponent = "org.a11y.atspi.Component";
constexpr const char* kCollection = "org.a11y.atspi.Collection";
constexpr dbus_uint32_t kScreen = ATSPI_COORD_TYPE_SCREEN;
constexpr unsigned kPasswordRole = ATSPI_ROLE_PASSWORD_TEXT;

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
constexpr unsigned kTextRoles[] = {
    ATSPI_ROLE_PARAGRAPH,      ATSPI_ROLE_SECTION,    ATSPI_ROLE_DOCUMENT_WEB, ATSPI_ROLE_DOCUMENT_TEXT,
    ATSPI_ROLE_DOCUMENT_FRAME, ATSPI_ROLE_TEXT,       ATSPI_ROLE_LABEL,        ATSPI_ROLE_STATIC,
    ATSPI_ROLE_HEADING,        ATSPI_ROLE_TABLE_CELL, ATSPI_ROLE_LIST_ITEM,    ATSPI_ROLE_LINK,
    ATSPI_ROLE_ENTRY,          ATSPI_ROLE_TERMINAL,
};

bool showsText(unsigned role) {
    return std::find(std::begin(kTextRoles), std::end(kTextRoles), role) != std::end(kTextRoles);
}

bool answeredTrue(const AtspiBus::Reply& reply) { return AtspiBus::boolean(reply).value_or(false); }

std::optional<QRect> rectOf(const AtspiBus::Reply& reply) {
    const std::optional<std::vector<qint64>> v = AtspiBus::integers(reply);
    if (!v || v->size() != 4) return std::nullopt;
    return QRect(int((*v)[0]), int((*v)[1]), int((*v)[2]), int((*v)[3]));
}

}  // namespace

// The objects of one level of a walk (the children of the objects of the level above, in order) and what
// a walk asks of each of them next: role, text (of those that show words) or name, children. Each is read
// for a run of objects at once, from the one asked about on, so one call's wait serves many objects and a
// walk that stops early has asked little more than it used. Accessibility thread only.
struct AtspiSiblings {
    struct Entry {
        explicit Entry(Address a) : address(std::move(a)) {}
        Address address;
        bool roleRead = false, textRead = false, nameRead = false, kidsRead = false;
        std::optional<unsigned> role;
        std::optional<QString> text;
        std::optional<QString> name;
        std::optional<std::pair<int, int>> kids;  // first and count in `next`
    };
    std::vector<Entry> entries;
    std::shared_ptr<AtspiSiblings> next;  // the level below, filled as children are read
    // Every object this walk met so far, in all its levels: a child met before (a tree whose children
    // lead back up, or an object listed twice) is not taken again, so its words count once.
    std::shared_ptr<QSet<QByteArray>> seen;

    // The first level of a walk from `root` (none for a list of its own, not entered).
    AtspiSiblings(const std::vector<Address>& addresses, const Address& root)
        : seen(std::make_shared<QSet<QByteArray>>()) {
        if (root.valid()) seen->insert(root.key());
        add(addresses, addresses.size());
    }
    explicit AtspiSiblings(std::shared_ptr<QSet<QByteArray>> met) : seen(std::move(met)) {}

    // Appends the first `most` of `addresses` not met yet; how many it appended.
    int add(const std::vector<Address>& addresses, size_t most) {
        int added = 0;
        for (const Address& a : addresses) {
            if (size_t(added) >= most) break;
            if (!a.valid() || seen->contains(a.key())) continue;
            seen->insert(a.key());
            entries.push_back(Entry{a});
            ++added;
        }
        return added;
    }

    // The objects from `i` on that `wanted` picks, as many as the next run of `kind` reads: runs start
    // small and grow, since a walk may stop after a few objects of a level and some programs answer a
    // call slowly (a parent's children), but the next run of a level the walk goes on into is larger.
    enum Kind { Roles, Texts, Names, Kids, Kinds };
    template <typename Wanted>
    std::vector<size_t> run(Kind kind, size_t i, Wanted wanted, size_t most = kLongestRun) {
        const size_t size = std::min(runs[kind], most);
        runs[kind] = std::min(size * 2, kLongestRun);
        std::vector<size_t> out;
        for (size_t k = i; k < entries.size() && out.size() < size; ++k)
            if (wanted(entries[k])) out.push_back(k);
        return out;
    }
    std::vector<Address> addressesOf(const std::vector<size_t>& picked) const {
        std::vector<Address> out;
        out.reserve(picked.size());
        for (const size_t k : picked) out.push_back(entries[k].address);
        return out;
    }

    std::optional<unsigned> role(int i) {
        if (!entries[size_t(i)].roleRead) {
            const std::vector<size_t> picked = run(Roles, size_t(i), [](const Entry& e) { return !e.roleRead; });
            const auto replies = AtspiBus::callAll(addressesOf(picked), Call{kAccessible, "GetRole", {}});
            for (size_t k = 0; k < picked.size(); ++k) {
                entries[picked[k]].roleRead = true;
                entries[picked[k]].role = AtspiBus::uint32(replies[k]);
            }
        }
        return entries[size_t(i)].role;
    }
    // None when it is not read in bulk (not a role that shows words); else the text, none when it has none.
    std::optional<std::optional<QString>> text(int i) {
        const std::optional<unsigned> r = role(i);
        if (!r || !showsText(*r)) return std::nullopt;
        // A copy: what was learned may go (with the connection) while the texts are asked for.
        const QByteArray bus = entries[size_t(i)].address.bus;
        const QSet<unsigned> textless = AtspiBus::facts(bus).withoutText;
        if (textless.contains(*r)) return std::optional<QString>();
        if (!entries[size_t(i)].textRead) {
            const std::vector<size_t> picked = run(Texts, size_t(i), [&textless](const Entry& e) {
                return !e.textRead && e.roleRead && e.role && showsText(*e.role) && !textless.contains(*e.role);
            });
            const auto replies = AtspiBus::callAll(addressesOf(picked), Call{kText, "GetText", {0, -1}});
            // By role: how many were asked, and whether every one of them refused.
            QHash<unsigned, std::pair<size_t, bool>> refusals;
            for (size_t k = 0; k < picked.size(); ++k) {
                Entry& e = entries[picked[k]];
                e.textRead = true;
                e.text = AtspiBus::string(replies[k]);
                const bool refused = replies[k].message() && !replies[k].ok() &&
                                     qstrcmp(dbus_message_get_error_name(replies[k].message()), DBUS_ERROR_NO_REPLY);
                auto it = refusals.find(*e.role);
                if (it == refusals.end()) it = refusals.insert(*e.role, {0, true});
                it->first += 1;
                it->second = it->second && refused;
            }
            // A program whose objects of a role all refuse the text (Qt's labels) gives their words as their
            // names, and is not asked for those texts again.
            for (auto it = refusals.cbegin(); it != refusals.cend(); ++it)
                if (it->first >= kLearn && it->second) AtspiBus::facts(bus).withoutText.insert(it.key());
        }
        return entries[size_t(i)].text;
    }
    std::optional<QString> name(int i) {
        if (!entries[size_t(i)].nameRead) {
            // A walk asks the name of those that show words but gave no text.
            const QSet<unsigned> textless = AtspiBus::facts(entries[size_t(i)].address.bus).withoutText;
            const std::vector<size_t> picked = run(Names, size_t(i), [&textless](const Entry& e) {
                return !e.nameRead && e.role && showsText(*e.role) &&
                       (textless.contains(*e.role) || (e.textRead && !e.text));
            });
            if (picked.empty() || picked.front() != size_t(i)) {
                entries[size_t(i)].nameRead = true;
                entries[size_t(i)].name = AtspiBus::string(
                    AtspiBus::call(entries[size_t(i)].address, AtspiBus::property(kAccessible, "Name")));
                return entries[size_t(i)].name;
            }
            const auto replies = AtspiBus::callAll(addressesOf(picked), AtspiBus::property(kAccessible, "Name"));
            for (size_t k = 0; k < picked.size(); ++k) {
                entries[picked[k]].nameRead = true;
                entries[picked[k]].name = AtspiBus::string(replies[k]);
            }
        }
        return entries[size_t(i)].name;
    }
    // The first `limit` children of object `i`, as indices into `next`.
    std::optional<std::pair<int, int>> children(int i, int limit) {
        if (!entries[size_t(i)].kidsRead) {
            role(i);
            // A password field's children are never asked for, nor those of an object of unknown role:
            // so everything a walk reaches has no password field above it.
            // No more parents than the children seen so far say it takes to give `limit` of them: some
            // programs take a long while to list a large parent's children.
            const size_t most =
                parentsRead ? size_t(limit) * parentsRead / std::max<size_t>(kidsSeen, 1) + 1 : kLongestRun;
            std::vector<size_t> picked = run(
                Kids, size_t(i), [](const Entry& e) { return !e.kidsRead && e.roleRead; }, most);
            std::vector<Address> asked = addressesOf(picked);
            for (size_t k = 0; k < picked.size(); ++k) {
                if (AtspiElement::judge(entries[picked[k]].role) != AtspiElement::Secret::No) asked[k] = Address{};
            }
            const auto lists = AtspiElement::childrenOf(asked);
            if (!next) next = std::make_shared<AtspiSiblings>(seen);
            for (size_t k = 0; k < picked.size(); ++k) {
                Entry& e = entries[picked[k]];
                e.kidsRead = true;
                if (!lists[k]) continue;
                ++parentsRead;
                kidsSeen += lists[k]->size();
                const int first = int(next->entries.size());
                const int count = next->add(*lists[k], size_t(limit));
                e.kids = std::pair<int, int>{first, count};
            }
        }
        return entries[size_t(i)].kids;
    }

    static constexpr size_t kLongestRun = 256;
    static constexpr size_t kLearn = 16;  // objects of one run that all refused, before a role counts as textless
    size_t runs[Kinds] = {16, 16, 16, 16};
    size_t parentsRead = 0, kidsSeen = 0;
};

AtspiElement::AtspiElement(Address address, std::optional<Secret> above)
    : address_(std::move(address)), above_(above) {}

// A walk enters no password field nor an object of unknown role, so nothing above its objects is one.
AtspiElement::AtspiElement(std::shared_ptr<AtspiSiblings> siblings, int index)
    : address_(siblings->entries[size_t(index)].address),
      siblings_(std::move(siblings)),
      index_(index),
      above_(Secret::No) {}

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

std::vector<std::optional<unsigned>> AtspiElement::rolesOf(const std::vector<Address>& objects) {
    std::vector<std::optional<unsigned>> out;
    out.reserve(objects.size());
    for (const AtspiBus::Reply& reply : AtspiBus::callAll(objects, Call{kAccessible, "GetRole", {}}))
        out.push_back(AtspiBus::uint32(reply));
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
        // Whatever stands in a password field counts as the field.
        if (secrecy() == Secret::Yes) return AxRole::SecureTextField;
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

AtspiElement::Secret AtspiElement::judge(std::optional<unsigned> role) {
    if (!role) return Secret::Unknown;
    return *role == kPasswordRole ? Secret::Yes : Secret::No;
}

AtspiElement::Secret AtspiElement::both(Secret a, Secret b) {
    if (a == Secret::Yes || b == Secret::Yes) return Secret::Yes;
    return a == Secret::Unknown || b == Secret::Unknown ? Secret::Unknown : Secret::No;
}

AtspiElement::Secret AtspiElement::aboveFromParents() const {
    // Up the parents to the application, each object once: a tree whose parents go round ends here.
    QSet<QByteArray> met{address_.key()};
    Address current = address_;
    for (int depth = 0; depth < 64; ++depth) {
        const std::optional<Address> parent =
            AtspiBus::address(AtspiBus::call(current, AtspiBus::property(kAccessible, "Parent")));
        if (!parent) return Secret::Unknown;
        if (!parent->valid() || parent->path == "/org/a11y/atspi/null") return Secret::No;
        if (met.contains(parent->key())) return Secret::No;
        met.insert(parent->key());
        const std::optional<unsigned> role =
            AtspiBus::uint32(AtspiBus::call(*parent, Call{kAccessible, "GetRole", {}}));
        if (role && *role == ATSPI_ROLE_APPLICATION) return Secret::No;
        if (judge(role) != Secret::No) return judge(role);
        current = *parent;
    }
    return Secret::Unknown;
}

AtspiElement::Secret AtspiElement::secrecy() const {
    const Secret own = judge(atspiRole());
    if (own == Secret::Yes) return own;
    if (!above_) above_ = aboveFromParents();
    const Secret all = both(own, *above_);
    if (all == Secret::Unknown) above_.reset();  // asked again next time
    return all;
}

bool AtspiElement::secret() const {
    // Unknown counts as secret: a password must never be read by mistake.
    return secrecy() != Secret::No;
}

bool AtspiElement::countsUtf16() const {
    // The toolkit's name is a property of the application's root object, the same for all its objects.
    if (const std::optional<bool> known = AtspiBus::facts(address_.bus).countsUtf16) return *known;
    const std::optional<Address> app =
        AtspiBus::address(AtspiBus::call(address_, Call{kAccessible, "GetApplication", {}}));
    if (!app) return false;
    const std::optional<QString> toolkit =
        AtspiBus::string(AtspiBus::call(*app, AtspiBus::property("org.a11y.atspi.Application", "ToolkitName")));
    if (!toolkit) return false;
    const bool qt = toolkit->startsWith(QLatin1String("Qt"), Qt::CaseInsensitive);
    AtspiBus::facts(address_.bus).countsUtf16 = qt;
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
        QSet<QByteArray> met;
        for (int depth = 0; depth < 64; ++depth) {
            if (met.contains(current.key())) return nullptr;  // parents that go round
            met.insert(current.key());
            const std::optional<unsigned> role =
                depth == 0 ? atspiRole() : AtspiBus::uint32(AtspiBus::call(current, Call{kAccessible, "GetRole", {}}));
            if (!role) return nullptr;
            if (mapRole(*role, false) == AxRole::Window) return std::make_shared<AtspiElement>(current, Secret::No);
            const std::optional<Address> parent =
                AtspiBus::address(AtspiBus::call(current, AtspiBus::property(kAccessible, "Parent")));
            if (!parent || !parent->valid() || parent->path == "/org/a11y/atspi/null") return nullptr;
            const std::optional<unsigned> parentRole =
                AtspiBus::uint32(AtspiBus::call(*parent, Call{kAccessible, "GetRole", {}}));
            // A top-level object whose role is not a window's still stands for its window.
            if (!parentRole || *parentRole == ATSPI_ROLE_APPLICATION)
                return depth == 0 ? nullptr : std::make_shared<AtspiElement>(current, Secret::No);
            current = *parent;
        }
        return nullptr;
    });
}

QString AtspiElement::title() const {
    return ask(QString(), [this] {
        if (siblings_) return siblings_->name(index_).value_or(QString());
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
        if (siblings_) {
            const std::optional<std::pair<int, int>> kids = siblings_->children(index_, limit);
            if (!kids) return {};
            return adopt(siblings_->next, kids->first, std::min(kids->second, limit));
        }
        std::optional<std::vector<Address>> kids = std::move(childrenOf({address_})[0]);
        if (!kids) return {};
        if (int(kids->size()) > limit) kids->resize(size_t(limit));
        const auto level = std::make_shared<AtspiSiblings>(*kids, address_);
        return adopt(level, 0, int(level->entries.size()));
    });
}

QList<AxRef> AtspiElement::adopt(const std::shared_ptr<AtspiSiblings>& level, int first, int count) {
    QList<AxRef> out;
    out.reserve(count);
    for (int i = first; i < first + count; ++i) out.append(std::make_shared<AtspiElement>(level, i));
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

namespace {

// The objects under `root` that the rule matches, in the tree's order, at most `count` (0: all); none when
// the program did not answer. `refused` tells an answer that the program has no such question.
std::optional<std::vector<Address>> matches(const Address& root, const AtspiBus::MatchRule& rule, int count,
                                            bool& refused) {
    constexpr dbus_uint32_t canonical = ATSPI_Collection_SORT_ORDER_CANONICAL;
    // The last argument asks for the whole tree below, not only the root's children.
    const AtspiBus::Reply reply = AtspiBus::call(
        root, Call{kCollection, "GetMatches", {rule, canonical, dbus_int32_t(count), AtspiBus::Flag{true}}});
    refused = reply.message() && !reply.ok() &&
              qstrcmp(dbus_message_get_error_name(reply.message()), DBUS_ERROR_NO_REPLY) != 0;
    return AtspiBus::addresses(reply);
}

}  // namespace

std::optional<QList<AxRef>> AtspiElement::readableDescendants(int limit) const {
    return ask(std::optional<QList<AxRef>>(), [this, limit]() -> std::optional<QList<AxRef>> {
        if (limit <= 0 || AtspiBus::facts(address_.bus).withoutCollection) return std::nullopt;
        if (secret()) return QList<AxRef>();
        bool refused = false;
        const AtspiBus::MatchRule shown{{ATSPI_STATE_SHOWING}, {std::begin(kTextRoles), std::end(kTextRoles)}};
        std::optional<std::vector<Address>> found = matches(address_, shown, limit, refused);
        if (refused) AtspiBus::facts(address_.bus).withoutCollection = true;
        // A program that marks only its windows as showing matches nothing: it is walked.
        if (!found || found->empty()) return std::nullopt;
        // What stands inside a password field is left out, as the walk never enters one.
        const std::optional<std::vector<Address>> secrets =
            matches(address_, AtspiBus::MatchRule{{}, {kPasswordRole}}, 0, refused);
        if (!secrets) return std::nullopt;
        QSet<QByteArray> inside;
        const AtspiBus::MatchRule any{{}, {std::begin(kTextRoles), std::end(kTextRoles)}};
        for (const Address& secret : *secrets) {
            const std::optional<std::vector<Address>> within = matches(secret, any, 0, refused);
            if (!within) return std::nullopt;
            for (const Address& a : *within) inside.insert(a.path);
        }
        if (!inside.isEmpty())
            found->erase(std::remove_if(found->begin(), found->end(),
                                        [&inside](const Address& a) { return inside.contains(a.path); }),
                         found->end());
        // A program may answer more than was asked for, or an object twice: each is taken once, up to the limit.
        const auto level = std::make_shared<AtspiSiblings>(std::vector<Address>{}, Address{});
        level->add(*found, size_t(limit));
        return adopt(level, 0, int(level->entries.size()));
    });
}
