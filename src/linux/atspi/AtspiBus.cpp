#include "linux/atspi/AtspiBus.h"

#include <QHash>
#include <QSet>
#include <chrono>

#include "core/Log.h"
#include "linux/atspi/AtspiThread.h"

namespace AtspiBus {

namespace {

using SteadyClock = std::chrono::steady_clock;

DBusConnection* connection = nullptr;
SteadyClock::time_point lastTry{};
bool reported = false;           // the missing bus is logged once
// What was learned of each program, by its unique name. A bus never gives a name to a second connection,
// but a bus started again gives the same names out from the start: all of it goes with the connection.
QHash<QByteArray, qint64> pids;
QHash<QByteArray, Facts> learned;
// Applications that let a call go unanswered, with the ping whose answer clears them. Nothing runs a
// ping's time-out (there is no main loop), so its age is checked here.
struct Ping {
    DBusPendingCall* pending = nullptr;
    dbus_uint32_t serial = 0;
    SteadyClock::time_point sent;
};
QHash<QByteArray, Ping> silent;

// A stopped program may stay stopped a long while; one that answers no ping in that time is asked again.
constexpr std::chrono::milliseconds defaultPingLifetime{120000};
std::chrono::milliseconds pingLifetime = defaultPingLifetime;

// Milliseconds left to the running work; at least 1 while any is left, 0 when it is over.
int remainingMs() {
    const AtspiThread::Deadline deadline = AtspiThread::deadline();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    if (left <= 0) return 0;
    return int(std::min<long long>(left, 1 << 30));
}

// Says Hello on a freshly opened, authenticated connection within `ms` (libdbus's own registration
// waits 25 s).
bool hello(DBusConnection* opened, int ms) {
    DBusMessage* ask =
        dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello");
    if (!ask) return false;
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* answer = dbus_connection_send_with_reply_and_block(opened, ask, std::max(ms, 1), &error);
    dbus_message_unref(ask);
    const char* name = nullptr;
    const bool ok = answer && dbus_message_get_args(answer, &error, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID) &&
                    name && dbus_bus_set_unique_name(opened, name);
    if (answer) dbus_message_unref(answer);
    dbus_error_free(&error);
    return ok;
}

// A private connection to the bus at `address`, registered on it, within the running work's deadline;
// none when the bus cannot be reached or does not answer in time.
DBusConnection* connectTo(const QByteArray& address) {
    if (remainingMs() <= 0) return nullptr;
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* opened = dbus_connection_open_private(address.constData(), &error);
    dbus_error_free(&error);
    if (!opened) return nullptr;
    dbus_connection_set_exit_on_disconnect(opened, FALSE);
    // libdbus waits for the authentication without any bound, even inside a call with a time-out: it is
    // driven here, a slice at a time, until it is done or the work's time is up.
    while (dbus_connection_get_is_connected(opened) && !dbus_connection_get_is_authenticated(opened) &&
           remainingMs() > 0)
        dbus_connection_read_write(opened, std::min(remainingMs(), 50));
    if (!dbus_connection_get_is_authenticated(opened) || !hello(opened, remainingMs())) {
        dbus_connection_close(opened);
        dbus_connection_unref(opened);
        return nullptr;
    }
    return opened;
}

// The session bus's address, as libdbus finds it: the environment, else the user's bus in the runtime folder.
std::optional<QByteArray> sessionAddress() {
    const QByteArray given = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!given.isEmpty()) return given;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty()) return std::nullopt;
    return QByteArrayLiteral("unix:path=") + runtime + QByteArrayLiteral("/bus");
}

// The accessibility bus's address: given in the environment, or asked of the session bus's launcher.
std::optional<QByteArray> busAddress() {
    const QByteArray given = qgetenv("AT_SPI_BUS_ADDRESS");
    if (!given.isEmpty()) return given;
    const std::optional<QByteArray> sessionBus = sessionAddress();
    DBusConnection* session = sessionBus ? connectTo(*sessionBus) : nullptr;
    if (!session) return std::nullopt;
    std::optional<QByteArray> found;
    DBusMessage* ask = dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress");
    const int ms = std::min(remainingMs(), 2000);
    if (ask && ms > 0) {
        DBusError error;
        dbus_error_init(&error);
        DBusMessage* answer = dbus_connection_send_with_reply_and_block(session, ask, ms, &error);
        const char* text = nullptr;
        if (answer && dbus_message_get_args(answer, &error, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID) && text &&
            *text)
            found = QByteArray(text);
        if (answer) dbus_message_unref(answer);
        dbus_error_free(&error);
    }
    if (ask) dbus_message_unref(ask);
    dbus_connection_close(session);
    dbus_connection_unref(session);
    return found;
}

void forget() {
    for (const Ping& ping : std::as_const(silent)) {
        dbus_pending_call_cancel(ping.pending);
        dbus_pending_call_unref(ping.pending);
    }
    silent.clear();
    pids.clear();
    learned.clear();
    if (connection) {
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
        connection = nullptr;
    }
}

bool open() {
    // Reading what waits (without waiting) is how a bus that went away is noticed.
    if (connection) dbus_connection_read_write(connection, 0);
    if (connection && dbus_connection_get_is_connected(connection)) return true;
    forget();
    // Work whose time is up does not try (a bus that accepts and never answers would cost each queued
    // job its wait), and a desktop without the bus is not asked again at every call.
    const auto now = SteadyClock::now();
    if (remainingMs() <= 0) return false;
    if (lastTry != SteadyClock::time_point{} && now - lastTry < std::chrono::seconds(1)) return false;
    lastTry = now;
    const std::optional<QByteArray> address = busAddress();
    DBusConnection* opened = address ? connectTo(*address) : nullptr;
    if (!opened) {
        if (!reported) slog(QStringLiteral("accessibility: the accessibility bus is not reachable"));
        reported = true;
        return false;
    }
    connection = opened;
    reported = false;
    return true;
}

// Clears the application a ping's answer (or its time-out) came from.
void heard(DBusMessage* answer) {
    const dbus_uint32_t serial = dbus_message_get_reply_serial(answer);
    for (auto it = silent.begin(); it != silent.end(); ++it) {
        if (it.value().serial != serial) continue;
        dbus_pending_call_cancel(it.value().pending);
        dbus_pending_call_unref(it.value().pending);
        silent.erase(it);
        return;
    }
}

// Applications whose ping went unanswered for its whole lifetime are asked again.
void expirePings() {
    const auto now = SteadyClock::now();
    for (auto it = silent.begin(); it != silent.end();) {
        if (now - it.value().sent < pingLifetime) {
            ++it;
            continue;
        }
        dbus_pending_call_cancel(it.value().pending);
        dbus_pending_call_unref(it.value().pending);
        it = silent.erase(it);
    }
}

void markSilent(const QByteArray& bus) {
    if (silent.contains(bus)) return;
    DBusMessage* ping = dbus_message_new_method_call(bus.constData(), "/", "org.freedesktop.DBus.Peer", "Ping");
    if (!ping) return;
    DBusPendingCall* pending = nullptr;
    const int ms = int(std::min<long long>(pingLifetime.count(), 1 << 30));
    if (dbus_connection_send_with_reply(connection, ping, &pending, ms) && pending)
        silent.insert(bus, Ping{pending, dbus_message_get_serial(ping), SteadyClock::now()});
    dbus_message_unref(ping);
    dbus_connection_flush(connection);
    slog(QStringLiteral("accessibility: a program left a call unanswered; not asked again until it answers"));
}

// `bits` (numbers below 32 * words) as an array of 32-bit words, bit n of word n / 32 for each.
void appendBits(DBusMessageIter* iter, const std::vector<unsigned>& bits, size_t words) {
    std::vector<dbus_int32_t> set(words, 0);
    for (const unsigned bit : bits)
        if (bit / 32 < words) set[bit / 32] = dbus_int32_t(quint32(set[bit / 32]) | (1u << (bit % 32)));
    DBusMessageIter array;
    dbus_message_iter_open_container(iter, DBUS_TYPE_ARRAY, DBUS_TYPE_INT32_AS_STRING, &array);
    for (const dbus_int32_t word : set) dbus_message_iter_append_basic(&array, DBUS_TYPE_INT32, &word);
    dbus_message_iter_close_container(iter, &array);
}

// The rule as (aiia{ss}iaiiasib): states and how they match, attributes, roles, interfaces, inverted.
void appendRule(DBusMessageIter* iter, const MatchRule& rule) {
    constexpr dbus_int32_t all = 1, any = 2;  // the Collection's match types
    const dbus_int32_t roleMatch = rule.roles.empty() ? all : any;
    const dbus_bool_t invert = FALSE;
    DBusMessageIter rec, empty;
    dbus_message_iter_open_container(iter, DBUS_TYPE_STRUCT, nullptr, &rec);
    appendBits(&rec, std::vector<unsigned>(rule.states.begin(), rule.states.end()), 2);
    dbus_message_iter_append_basic(&rec, DBUS_TYPE_INT32, &all);
    dbus_message_iter_open_container(&rec, DBUS_TYPE_ARRAY, "{ss}", &empty);
    dbus_message_iter_close_container(&rec, &empty);
    dbus_message_iter_append_basic(&rec, DBUS_TYPE_INT32, &all);
    appendBits(&rec, rule.roles, 4);
    dbus_message_iter_append_basic(&rec, DBUS_TYPE_INT32, &roleMatch);
    dbus_message_iter_open_container(&rec, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING_AS_STRING, &empty);
    dbus_message_iter_close_container(&rec, &empty);
    dbus_message_iter_append_basic(&rec, DBUS_TYPE_INT32, &all);
    dbus_message_iter_append_basic(&rec, DBUS_TYPE_BOOLEAN, &invert);
    dbus_message_iter_close_container(iter, &rec);
}

void append(DBusMessage* message, const std::vector<Arg>& args) {
    DBusMessageIter iter;
    dbus_message_iter_init_append(message, &iter);
    for (const Arg& arg : args) {
        if (const auto* rule = std::get_if<MatchRule>(&arg)) {
            appendRule(&iter, *rule);
        } else if (const auto* flag = std::get_if<Flag>(&arg)) {
            const dbus_bool_t value = flag->value ? TRUE : FALSE;
            dbus_message_iter_append_basic(&iter, DBUS_TYPE_BOOLEAN, &value);
        } else if (const auto* i = std::get_if<dbus_int32_t>(&arg)) {
            dbus_message_iter_append_basic(&iter, DBUS_TYPE_INT32, i);
        } else if (const auto* u = std::get_if<dbus_uint32_t>(&arg)) {
            dbus_message_iter_append_basic(&iter, DBUS_TYPE_UINT32, u);
        } else {
            const char* text = std::get<QByteArray>(arg).constData();
            dbus_message_iter_append_basic(&iter, DBUS_TYPE_STRING, &text);
        }
    }
}

// The first value of an answer, inside its variant when it is one.
bool first(const Reply& reply, DBusMessageIter* iter) {
    if (!reply.ok() || !dbus_message_iter_init(reply.message(), iter)) return false;
    while (dbus_message_iter_get_arg_type(iter) == DBUS_TYPE_VARIANT) {
        DBusMessageIter inner;
        dbus_message_iter_recurse(iter, &inner);
        *iter = inner;
    }
    return true;
}

std::optional<Address> readAddress(DBusMessageIter* iter) {
    if (dbus_message_iter_get_arg_type(iter) != DBUS_TYPE_STRUCT) return std::nullopt;
    DBusMessageIter entry;
    dbus_message_iter_recurse(iter, &entry);
    const char* bus = nullptr;
    const char* path = nullptr;
    if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING) return std::nullopt;
    dbus_message_iter_get_basic(&entry, &bus);
    dbus_message_iter_next(&entry);
    if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_OBJECT_PATH) return std::nullopt;
    dbus_message_iter_get_basic(&entry, &path);
    return Address{QByteArray(bus), QByteArray(path)};
}

template <typename T>
std::optional<T> basic(const Reply& reply, int type) {
    DBusMessageIter iter;
    if (!first(reply, &iter) || dbus_message_iter_get_arg_type(&iter) != type) return std::nullopt;
    T value{};
    dbus_message_iter_get_basic(&iter, &value);
    return value;
}

}  // namespace

Reply::~Reply() {
    if (message_) dbus_message_unref(message_);
}

Reply& Reply::operator=(Reply&& other) noexcept {
    if (this != &other) {
        if (message_) dbus_message_unref(message_);
        message_ = other.message_;
        other.message_ = nullptr;
    }
    return *this;
}

bool Reply::ok() const { return message_ && dbus_message_get_type(message_) == DBUS_MESSAGE_TYPE_METHOD_RETURN; }

Address desktop() {
    return Address{QByteArrayLiteral("org.a11y.atspi.Registry"), QByteArrayLiteral("/org/a11y/atspi/accessible/root")};
}

Call property(const char* interface, const char* name) {
    return Call{"org.freedesktop.DBus.Properties", "Get", {QByteArray(interface), QByteArray(name)}};
}

bool connected() { return open(); }

std::vector<Reply> callAll(const std::vector<Address>& objects, const Call& call, const std::vector<bool>& wanted) {
    std::vector<Reply> replies(objects.size());
    if (!open()) return replies;
    drain();  // a ping's answer may be waiting
    const int ms = remainingMs();
    if (ms <= 0) return replies;
    std::vector<DBusPendingCall*> pending(objects.size(), nullptr);
    bool sent = false;
    for (size_t i = 0; i < objects.size(); ++i) {
        const Address& a = objects[i];
        if ((!wanted.empty() && !wanted[i]) || !a.valid() || silent.contains(a.bus)) continue;
        DBusMessage* m =
            dbus_message_new_method_call(a.bus.constData(), a.path.constData(), call.interface, call.method);
        if (!m) continue;
        append(m, call.args);
        if (!dbus_connection_send_with_reply(connection, m, &pending[i], ms)) pending[i] = nullptr;
        dbus_message_unref(m);
        sent = sent || pending[i];
    }
    if (sent) dbus_connection_flush(connection);
    QSet<QByteArray> unanswered;
    for (size_t i = 0; i < objects.size(); ++i) {
        DBusPendingCall* p = pending[i];
        if (!p) continue;
        // An application already found silent in this round is not waited for again.
        if (unanswered.contains(objects[i].bus) && !dbus_pending_call_get_completed(p)) {
            dbus_pending_call_cancel(p);
        } else {
            dbus_pending_call_block(p);
            replies[i] = Reply(dbus_pending_call_steal_reply(p));
            DBusMessage* m = replies[i].message();
            if (m && dbus_message_get_type(m) == DBUS_MESSAGE_TYPE_ERROR &&
                qstrcmp(dbus_message_get_error_name(m), DBUS_ERROR_NO_REPLY) == 0)
                unanswered.insert(objects[i].bus);
        }
        dbus_pending_call_unref(p);
    }
    // The bus daemon itself and the registry are never set aside: they answer for every program.
    for (const QByteArray& bus : std::as_const(unanswered))
        if (bus != "org.freedesktop.DBus" && bus != desktop().bus) markSilent(bus);
    return replies;
}

bool unanswering(const QByteArray& bus) {
    drain();  // its ping's answer may be waiting
    return silent.contains(bus);
}

Reply call(const Address& object, const Call& c) { return std::move(callAll({object}, c)[0]); }

std::optional<QString> string(const Reply& reply) {
    const std::optional<const char*> text = basic<const char*>(reply, DBUS_TYPE_STRING);
    if (!text || !*text) return text ? std::optional<QString>(QString()) : std::nullopt;
    return QString::fromUtf8(*text);
}

std::optional<int> int32(const Reply& reply) {
    const std::optional<dbus_int32_t> value = basic<dbus_int32_t>(reply, DBUS_TYPE_INT32);
    if (!value) return std::nullopt;
    return int(*value);
}

std::optional<unsigned> uint32(const Reply& reply) {
    const std::optional<dbus_uint32_t> value = basic<dbus_uint32_t>(reply, DBUS_TYPE_UINT32);
    if (!value) return std::nullopt;
    return unsigned(*value);
}

std::optional<bool> boolean(const Reply& reply) {
    const std::optional<dbus_bool_t> value = basic<dbus_bool_t>(reply, DBUS_TYPE_BOOLEAN);
    if (!value) return std::nullopt;
    return bool(*value);
}

std::optional<Address> address(const Reply& reply) {
    DBusMessageIter iter;
    if (!first(reply, &iter)) return std::nullopt;
    return readAddress(&iter);
}

std::optional<std::vector<Address>> addresses(const Reply& reply) {
    DBusMessageIter iter, array;
    if (!first(reply, &iter) || dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_ARRAY) return std::nullopt;
    std::vector<Address> out;
    dbus_message_iter_recurse(&iter, &array);
    while (dbus_message_iter_get_arg_type(&array) == DBUS_TYPE_STRUCT) {
        const std::optional<Address> a = readAddress(&array);
        if (!a) return std::nullopt;
        out.push_back(*a);
        dbus_message_iter_next(&array);
    }
    return out;
}

std::optional<std::vector<qint64>> integers(const Reply& reply) {
    DBusMessageIter iter, inner;
    if (!first(reply, &iter)) return std::nullopt;
    const int type = dbus_message_iter_get_arg_type(&iter);
    // A structure or an array of integers, or the answer's own integers one after the other.
    DBusMessageIter* at = &iter;
    if (type == DBUS_TYPE_STRUCT || type == DBUS_TYPE_ARRAY) {
        dbus_message_iter_recurse(&iter, &inner);
        at = &inner;
    }
    std::vector<qint64> out;
    for (int t; (t = dbus_message_iter_get_arg_type(at)) != DBUS_TYPE_INVALID; dbus_message_iter_next(at)) {
        if (t == DBUS_TYPE_INT32) {
            dbus_int32_t v = 0;
            dbus_message_iter_get_basic(at, &v);
            out.push_back(v);
        } else if (t == DBUS_TYPE_UINT32) {
            dbus_uint32_t v = 0;
            dbus_message_iter_get_basic(at, &v);
            out.push_back(v);
        } else {
            return std::nullopt;
        }
    }
    return out;
}

std::optional<QList<QByteArray>> strings(const Reply& reply) {
    DBusMessageIter iter, array;
    if (!first(reply, &iter) || dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_ARRAY) return std::nullopt;
    QList<QByteArray> out;
    dbus_message_iter_recurse(&iter, &array);
    for (; dbus_message_iter_get_arg_type(&array) == DBUS_TYPE_STRING; dbus_message_iter_next(&array)) {
        const char* text = nullptr;
        dbus_message_iter_get_basic(&array, &text);
        out.append(QByteArray(text));
    }
    return out;
}

std::vector<std::optional<qint64>> processIds(const std::vector<QByteArray>& buses) {
    std::vector<std::optional<qint64>> out(buses.size());
    std::vector<Address> asked(buses.size());
    for (size_t i = 0; i < buses.size(); ++i) {
        if (const auto it = pids.constFind(buses[i]); it != pids.constEnd())
            out[i] = it.value();
        else if (!buses[i].isEmpty())
            asked[i] = Address{QByteArrayLiteral("org.freedesktop.DBus"), QByteArrayLiteral("/org/freedesktop/DBus")};
    }
    std::vector<Reply> replies(buses.size());
    // One question per connection, all sent at once.
    for (size_t i = 0; i < buses.size(); ++i) {
        if (!asked[i].valid()) continue;
        replies[i] = call(asked[i], Call{"org.freedesktop.DBus", "GetConnectionUnixProcessID", {buses[i]}});
    }
    for (size_t i = 0; i < buses.size(); ++i) {
        if (!asked[i].valid()) continue;
        if (const std::optional<unsigned> pid = uint32(replies[i])) {
            out[i] = qint64(*pid);
            pids.insert(buses[i], *pid);
        }
    }
    return out;
}

void drain() {
    if (!connection) return;
    expirePings();
    // No call waits for its answer here: everything queued is a ping's answer, a late answer or a stray.
    dbus_connection_read_write(connection, 0);
    while (DBusMessage* m = dbus_connection_pop_message(connection)) {
        const int type = dbus_message_get_type(m);
        if (type == DBUS_MESSAGE_TYPE_METHOD_RETURN || type == DBUS_MESSAGE_TYPE_ERROR) heard(m);
        // A call made to us is answered at once, so its caller does not wait out its time-out.
        if (dbus_message_get_type(m) == DBUS_MESSAGE_TYPE_METHOD_CALL && !dbus_message_get_no_reply(m)) {
            if (DBusMessage* refusal = dbus_message_new_error(m, DBUS_ERROR_UNKNOWN_METHOD, "not served here")) {
                dbus_connection_send(connection, refusal, nullptr);
                dbus_message_unref(refusal);
            }
        }
        dbus_message_unref(m);
    }
    dbus_connection_flush(connection);
}

void close() { forget(); }

Facts& facts(const QByteArray& bus) { return learned[bus]; }

void setPingLifetime(int ms) { pingLifetime = std::chrono::milliseconds(std::max(ms, 1)); }

void resetForTests() {
    forget();
    lastTry = {};
    reported = false;
    pingLifetime = defaultPingLifetime;
}

}  // namespace AtspiBus
