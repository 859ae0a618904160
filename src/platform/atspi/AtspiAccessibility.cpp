#include "platform/atspi/AtspiAccessibility.h"

#include <unistd.h>

#include <vector>

#include "core/Log.h"
#include "platform/atspi/AtspiBus.h"
#include "platform/atspi/AtspiCall.h"
#include "platform/atspi/AtspiElement.h"

using AtspiCall::Error;
using AtspiCall::Ref;

namespace {

// A focused object is looked for among at most this many objects, so a huge tree (a spreadsheet, a
// long web page) costs a bounded time.
constexpr int kSearchBudget = 4000;
constexpr int kChildrenPerObject = 400;

// States, names and children change all the time; only what an object is stays cached. The mask is
// kept per application, so it is set on each one we ask.
constexpr AtspiCache kCached = AtspiCache(ATSPI_CACHE_PARENT | ATSPI_CACHE_ROLE | ATSPI_CACHE_INTERFACES);

void cacheLittle(AtspiAccessible* app) {
    if (app) atspi_accessible_set_cache_mask(app, kCached);
}

bool hasState(AtspiAccessible* object, AtspiStateType state) {
    Ref<AtspiStateSet> states(atspi_accessible_get_state_set(object));
    return states && atspi_state_set_contains(states.get(), state);
}

// The top-level windows of an application, the active one first. Each is a new reference.
std::vector<AtspiAccessible*> windows(AtspiAccessible* app, bool* failed) {
    std::vector<AtspiAccessible*> active, rest;
    Error error;
    const int count = atspi_accessible_get_child_count(app, error);
    if (error.failed()) {
        *failed = true;
        return {};
    }
    for (int i = 0; i < count && i < kChildrenPerObject; ++i) {
        Error childError;
        AtspiAccessible* child = atspi_accessible_get_child_at_index(app, i, childError);
        if (childError.failed() || !child) continue;
        (hasState(child, ATSPI_STATE_ACTIVE) ? active : rest).push_back(child);
    }
    active.insert(active.end(), rest.begin(), rest.end());
    return active;
}

// Depth-first search for the focused object under `root` (not `root` itself); a new reference or null.
AtspiAccessible* findFocused(AtspiAccessible* root, int& budget) {
    Error error;
    const int count = atspi_accessible_get_child_count(root, error);
    if (error.failed()) return nullptr;
    for (int i = 0; i < count && i < kChildrenPerObject && budget > 0; ++i) {
        Error childError;
        AtspiAccessible* child = atspi_accessible_get_child_at_index(root, i, childError);
        if (childError.failed() || !child) continue;
        --budget;
        Ref<AtspiStateSet> states(atspi_accessible_get_state_set(child));
        if (states && atspi_state_set_contains(states.get(), ATSPI_STATE_FOCUSED)) return child;
        // Hidden parts of the window cannot hold the focus.
        const bool shown = states && atspi_state_set_contains(states.get(), ATSPI_STATE_SHOWING);
        AtspiAccessible* found = shown ? findFocused(child, budget) : nullptr;
        g_object_unref(child);
        if (found) return found;
    }
    return nullptr;
}

}  // namespace

bool AtspiAccessibility::ready() {
    if (state_ == 0) {
        const int result = atspi_init();
        state_ = (result == 0 || result == 1) ? 1 : -1;
        if (state_ < 0) {
            slog(QStringLiteral("accessibility: the accessibility bus is not reachable"));
            return false;
        }
        Ref<AtspiAccessible> desktop(atspi_get_desktop(0));
        cacheLittle(desktop.get());
        if (timeoutMs_ > 0) atspi_set_timeout(timeoutMs_, -1);
    }
    return state_ > 0;
}

bool AtspiAccessibility::trusted() {
    if (!ready()) return false;
    Ref<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop) return false;
    Error error;
    atspi_accessible_get_child_count(desktop.get(), error);
    return !error.failed();
}

void AtspiAccessibility::setTimeout(double seconds) {
    timeoutMs_ = qMax(1, int(seconds * 1000 + 0.5));
    AtspiBus::setTimeout(timeoutMs_);
    // -1: no longer start-up allowance for applications that have just appeared.
    if (state_ > 0) atspi_set_timeout(timeoutMs_, -1);
}

AtspiAccessible* AtspiAccessibility::application(qint64 pid, bool* failed) {
    *failed = false;
    if (pid <= 0 || pid == qint64(::getpid()) || !ready()) {
        *failed = true;
        return nullptr;
    }
    Ref<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop) {
        *failed = true;
        return nullptr;
    }
    Error error;
    const int count = atspi_accessible_get_child_count(desktop.get(), error);
    if (error.failed()) {
        *failed = true;
        return nullptr;
    }
    for (int i = 0; i < count; ++i) {
        Error childError;
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop.get(), i, childError);
        if (childError.failed() || !app) continue;
        Error pidError;
        const guint appPid = atspi_accessible_get_process_id(app, pidError);
        if (!pidError.failed() && qint64(appPid) == pid) {
            cacheLittle(app);
            return app;
        }
        g_object_unref(app);
    }
    *failed = true;  // not on the bus: it publishes no accessibility
    return nullptr;
}

AxFocus AtspiAccessibility::focusedIn(AtspiAccessible* app) {
    bool failed = false;
    std::vector<AtspiAccessible*> tops = windows(app, &failed);
    if (failed) return {AxFocus::Status::Failed, nullptr};
    int budget = kSearchBudget;
    AtspiAccessible* found = nullptr;
    for (AtspiAccessible* top : tops) {
        if (!found) {
            if (hasState(top, ATSPI_STATE_FOCUSED)) {
                found = top;
                g_object_ref(found);
            } else {
                found = findFocused(top, budget);
            }
        }
        g_object_unref(top);
    }
    if (!found) return {AxFocus::Status::NoValue, nullptr};
    AxFocus focus{AxFocus::Status::Found, std::make_shared<AtspiElement>(found)};
    g_object_unref(found);
    return focus;
}

AxFocus AtspiAccessibility::focused(qint64 pid) {
    bool failed = false;
    Ref<AtspiAccessible> app(application(pid, &failed));
    if (!app) return {AxFocus::Status::Failed, nullptr};
    return focusedIn(app.get());
}

bool AtspiAccessibility::hasFocusedWindow(qint64 pid) {
    bool failed = false;
    Ref<AtspiAccessible> app(application(pid, &failed));
    if (!app) return false;
    bool any = false;
    for (AtspiAccessible* top : windows(app.get(), &failed)) {
        any = any || hasState(top, ATSPI_STATE_ACTIVE);
        g_object_unref(top);
    }
    return any;
}

AxRef AtspiAccessibility::systemFocused() {
    if (!ready()) return nullptr;
    Ref<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop) return nullptr;
    Error error;
    const int count = atspi_accessible_get_child_count(desktop.get(), error);
    if (error.failed()) return nullptr;
    // The application in front is the one with an active window.
    for (int i = 0; i < count; ++i) {
        Error childError;
        Ref<AtspiAccessible> app(atspi_accessible_get_child_at_index(desktop.get(), i, childError));
        if (childError.failed() || !app) continue;
        Error pidError;
        const guint pid = atspi_accessible_get_process_id(app.get(), pidError);
        if (pidError.failed() || qint64(pid) == qint64(::getpid())) continue;
        cacheLittle(app.get());
        bool failed = false;
        bool active = false;
        for (AtspiAccessible* top : windows(app.get(), &failed)) {
            active = active || hasState(top, ATSPI_STATE_ACTIVE);
            g_object_unref(top);
        }
        if (!active) continue;
        AxFocus focus = focusedIn(app.get());
        if (focus.element) return focus.element;
    }
    return nullptr;
}

AxRef AtspiAccessibility::activeWindow(qint64 pid) {
    bool failed = false;
    Ref<AtspiAccessible> app(application(pid, &failed));
    if (!app) return nullptr;
    AxRef found;
    for (AtspiAccessible* top : windows(app.get(), &failed)) {
        if (!found && hasState(top, ATSPI_STATE_ACTIVE)) found = std::make_shared<AtspiElement>(top);
        g_object_unref(top);
    }
    return found;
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
