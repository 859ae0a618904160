#include "linux/atspi/AtspiAccessibility.h"

#include <atspi/atspi-constants.h>
#include <unistd.h>

#include <QSet>
#include <vector>

#include "linux/atspi/AtspiElement.h"
#include "linux/atspi/AtspiThread.h"

using AtspiBus::Address;

namespace {

// A focused object is looked for among at most this many objects, so a huge tree (a spreadsheet, a
// long web page) costs a bounded time.
constexpr int kSearchBudget = 4000;
constexpr int kChildrenPerObject = 400;

struct Window {
    Address address;
    std::optional<std::vector<qint64>> states;
};

// The applications on the desktop other than this process, with their process ids. Thread only.
std::vector<std::pair<Address, qint64>> applications() {
    const std::optional<std::vector<Address>> apps =
        AtspiBus::addresses(AtspiBus::call(AtspiBus::desktop(), {"org.a11y.atspi.Accessible", "GetChildren", {}}));
    if (!apps) return {};
    std::vector<QByteArray> buses;
    for (const Address& app : *apps) buses.push_back(app.bus);
    const std::vector<std::optional<qint64>> pids = AtspiBus::processIds(buses);
    std::vector<std::pair<Address, qint64>> out;
    for (size_t i = 0; i < apps->size(); ++i)
        if (pids[i] && *pids[i] != qint64(::getpid())) out.emplace_back((*apps)[i], *pids[i]);
    return out;
}

std::optional<Address> application(qint64 pid) {
    if (pid <= 0 || pid == qint64(::getpid())) return std::nullopt;
    for (const auto& [app, appPid] : applications())
        if (appPid == pid) return app;
    return std::nullopt;  // not on the bus: it publishes no accessibility
}

// The top-level windows of an application, the active one first; none when unreadable.
std::optional<std::vector<Window>> windows(const Address& app) {
    std::optional<std::vector<Address>> tops = std::move(AtspiElement::childrenOf({app})[0]);
    if (!tops) return std::nullopt;
    if (tops->size() > size_t(kChildrenPerObject)) tops->resize(kChildrenPerObject);
    const std::vector<std::optional<std::vector<qint64>>> states = AtspiElement::statesOf(*tops);
    std::vector<Window> active, rest;
    for (size_t i = 0; i < tops->size(); ++i)
        (AtspiElement::holds(states[i], ATSPI_STATE_ACTIVE) ? active : rest).push_back(Window{(*tops)[i], states[i]});
    active.insert(active.end(), rest.begin(), rest.end());
    return active;
}

bool anyActive(const std::vector<Window>& tops) {
    for (const Window& w : tops)
        if (AtspiElement::holds(w.states, ATSPI_STATE_ACTIVE)) return true;
    return false;
}

// The focused object under `root` (not `root` itself), level by level, each level's children, states
// and roles asked all at once, with whether a password field stands above it (judged by the same roles
// an element's reads are). Each object is met once, however its children lead back. Hidden parts of the
// window cannot hold the focus and are not entered. GTK 4 marks only its windows as showing: in a level
// where nothing is showing, the visible objects are entered.
struct Found {
    Address address;
    AtspiElement::Secret above = AtspiElement::Secret::No;
};

std::optional<Found> findFocused(const Address& root, int& budget) {
    using Secret = AtspiElement::Secret;
    struct Node {
        Address address;
        Secret above;  // over its children: itself or anything above it
    };
    QSet<QByteArray> met{root.key()};
    std::vector<Node> level{{root, Secret::No}};
    while (!level.empty() && budget > 0) {
        std::vector<Address> parents;
        for (const Node& n : level) parents.push_back(n.address);
        const auto lists = AtspiElement::childrenOf(parents);
        std::vector<Address> next;
        std::vector<Secret> nextAbove;
        for (size_t p = 0; p < lists.size(); ++p) {
            const auto& list = lists[p];
            if (!list) continue;
            for (size_t k = 0; k < list->size() && k < size_t(kChildrenPerObject) && budget > 0; ++k) {
                const Address& child = (*list)[k];
                if (!met.contains(child.key())) {
                    met.insert(child.key());
                    next.push_back(child);
                    nextAbove.push_back(level[p].above);
                    --budget;
                }
            }
        }
        const auto states = AtspiElement::statesOf(next);
        std::vector<size_t> showing, visible;
        for (size_t i = 0; i < next.size(); ++i) {
            if (AtspiElement::holds(states[i], ATSPI_STATE_FOCUSED)) return Found{next[i], nextAbove[i]};
            if (AtspiElement::holds(states[i], ATSPI_STATE_SHOWING))
                showing.push_back(i);
            else if (AtspiElement::holds(states[i], ATSPI_STATE_VISIBLE))
                visible.push_back(i);
        }
        const std::vector<size_t>& entered = showing.empty() ? visible : showing;
        std::vector<Address> enteredAddresses;
        for (const size_t i : entered) enteredAddresses.push_back(next[i]);
        const auto roles = AtspiElement::rolesOf(enteredAddresses);
        level.clear();
        for (size_t k = 0; k < entered.size(); ++k)
            level.push_back(Node{next[entered[k]], AtspiElement::both(nextAbove[entered[k]], AtspiElement::judge(roles[k]))});
    }
    return std::nullopt;
}

AxFocus focusedIn(const std::vector<Window>& tops) {
    int budget = kSearchBudget;
    for (const Window& top : tops) {
        if (AtspiElement::holds(top.states, ATSPI_STATE_FOCUSED))
            return {AxFocus::Status::Found, std::make_shared<AtspiElement>(top.address, AtspiElement::Secret::No)};
        if (const std::optional<Found> found = findFocused(top.address, budget))
            return {AxFocus::Status::Found, std::make_shared<AtspiElement>(found->address, found->above)};
    }
    return {AxFocus::Status::NoValue, nullptr};
}

}  // namespace

bool AtspiAccessibility::trusted() {
    return AtspiThread::call<bool>(false, [] {
        return AtspiBus::connected() &&
               AtspiBus::call(AtspiBus::desktop(), AtspiBus::property("org.a11y.atspi.Accessible", "ChildCount")).ok();
    });
}

void AtspiAccessibility::setTimeout(double seconds) { AtspiThread::setTimeout(qMax(1, int(seconds * 1000 + 0.5))); }

double AtspiAccessibility::timeout() const { return AtspiThread::timeoutMs() / 1000.0; }

void AtspiAccessibility::stop() { AtspiThread::stop(); }

void AtspiAccessibility::post(std::function<void()> work, double seconds) {
    AtspiThread::post(std::move(work), seconds > 0 ? qMax(1, int(seconds * 1000 + 0.5)) : 0);
}

AxFocus AtspiAccessibility::focused(qint64 pid) {
    return AtspiThread::call<AxFocus>(AxFocus{}, [pid]() -> AxFocus {
        const std::optional<Address> app = application(pid);
        if (!app) return {AxFocus::Status::Failed, nullptr};
        const std::optional<std::vector<Window>> tops = windows(*app);
        if (!tops)
            return {AtspiBus::unanswering(app->bus) ? AxFocus::Status::NoAnswer : AxFocus::Status::Failed, nullptr};
        return focusedIn(*tops);
    });
}

bool AtspiAccessibility::hasFocusedWindow(qint64 pid) {
    return AtspiThread::call<bool>(false, [pid] {
        const std::optional<Address> app = application(pid);
        if (!app) return false;
        const std::optional<std::vector<Window>> tops = windows(*app);
        return tops && anyActive(*tops);
    });
}

AxRef AtspiAccessibility::systemFocused() {
    return AtspiThread::call<AxRef>(nullptr, []() -> AxRef {
        // The application in front is the one with an active window.
        for (const auto& [app, pid] : applications()) {
            const std::optional<std::vector<Window>> tops = windows(app);
            if (!tops || !anyActive(*tops)) continue;
            if (AxFocus focus = focusedIn(*tops); focus.element) return focus.element;
        }
        return nullptr;
    });
}

std::optional<AtspiAccessibility::ActiveApp> AtspiAccessibility::activeApplication() {
    return AtspiThread::call<std::optional<ActiveApp>>(std::nullopt, []() -> std::optional<ActiveApp> {
        for (const auto& [app, pid] : applications()) {
            const std::optional<std::vector<Window>> tops = windows(app);
            if (!tops || !anyActive(*tops)) continue;
            const AtspiElement window(tops->front().address, AtspiElement::Secret::No);
            return ActiveApp{pid, AtspiElement(app, AtspiElement::Secret::No).title(), window.title()};
        }
        return std::nullopt;
    });
}

AxRef AtspiAccessibility::activeWindow(qint64 pid) {
    return AtspiThread::call<AxRef>(nullptr, [pid]() -> AxRef {
        const std::optional<Address> app = application(pid);
        if (!app) return nullptr;
        const std::optional<std::vector<Window>> tops = windows(*app);
        if (!tops) return nullptr;
        for (const Window& w : *tops)
            if (AtspiElement::holds(w.states, ATSPI_STATE_ACTIVE))
                return std::make_shared<AtspiElement>(w.address, AtspiElement::Secret::No);
        return nullptr;
    });
}

namespace {
Accessibility* installedAccessibility = nullptr;
}  // namespace

Accessibility& Accessibility::shared() {
    if (installedAccessibility) return *installedAccessibility;
    static AtspiAccessibility service;
    return service;
}

void Accessibility::setShared(Accessibility* service) { installedAccessibility = service; }
