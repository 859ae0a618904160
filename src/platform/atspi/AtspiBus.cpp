#include "platform/atspi/AtspiBus.h"

namespace AtspiBus {

namespace {

int timeoutMs = 800;  // libatspi's own default

// Releases a message at the end of a scope.
struct Message {
    DBusMessage* message = nullptr;
    explicit Message(DBusMessage* m = nullptr) : message(m) {}
    ~Message() {
        if (message) dbus_message_unref(message);
    }
    Message(Message&& other) noexcept : message(other.message) { other.message = nullptr; }
    Message(const Message&) = delete;
    Message& operator=(const Message&) = delete;
    bool ok() const { return message && dbus_message_get_type(message) == DBUS_MESSAGE_TYPE_METHOD_RETURN; }
};

// Sends every call before waiting for the first answer, so the application answers them in one go
// instead of one round trip each. A reply of null or an error counts as a failed call.
std::vector<Message> callAll(const std::vector<Address>& objects, const std::vector<bool>& wanted, const Call& call) {
    std::vector<DBusPendingCall*> pending(objects.size(), nullptr);
    DBusConnection* flushed = nullptr;
    for (size_t i = 0; i < objects.size(); ++i) {
        const Address& a = objects[i];
        if (!wanted.empty() && !wanted[i]) continue;
        if (!a.connection || a.bus.isEmpty() || a.path.isEmpty()) continue;
        DBusMessage* m =
            dbus_message_new_method_call(a.bus.constData(), a.path.constData(), call.interface, call.method);
        if (!m) continue;
        DBusMessageIter args;
        dbus_message_iter_init_append(m, &args);
        for (dbus_int32_t value : call.ints) dbus_message_iter_append_basic(&args, DBUS_TYPE_INT32, &value);
        if (!dbus_connection_send_with_reply(a.connection, m, &pending[i], timeoutMs)) pending[i] = nullptr;
        dbus_message_unref(m);
        if (a.connection != flushed) flushed = a.connection;
    }
    if (flushed) dbus_connection_flush(flushed);
    std::vector<Message> replies;
    replies.reserve(objects.size());
    for (DBusPendingCall* p : pending) {
        if (!p) {
            replies.emplace_back();
            continue;
        }
        dbus_pending_call_block(p);
        replies.emplace_back(dbus_pending_call_steal_reply(p));
        dbus_pending_call_unref(p);
    }
    return replies;
}

}  // namespace

void setTimeout(int ms) { timeoutMs = ms > 0 ? ms : 800; }

std::vector<std::optional<std::vector<Address>>> children(const std::vector<Address>& parents) {
    std::vector<std::optional<std::vector<Address>>> out;
    out.reserve(parents.size());
    const std::vector<Message> replies = callAll(parents, {}, Call{"org.a11y.atspi.Accessible", "GetChildren", {}});
    for (size_t i = 0; i < parents.size(); ++i) {
        out.emplace_back();
        DBusMessageIter iter, array;
        if (!replies[i].ok() || !dbus_message_iter_init(replies[i].message, &iter) ||
            dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_ARRAY)
            continue;
        std::vector<Address> kids;
        bool whole = true;
        dbus_message_iter_recurse(&iter, &array);
        while (whole && dbus_message_iter_get_arg_type(&array) == DBUS_TYPE_STRUCT) {
            DBusMessageIter entry;
            dbus_message_iter_recurse(&array, &entry);
            const char* bus = nullptr;
            const char* path = nullptr;
            if (dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_STRING) dbus_message_iter_get_basic(&entry, &bus);
            dbus_message_iter_next(&entry);
            if (dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_OBJECT_PATH)
                dbus_message_iter_get_basic(&entry, &path);
            // A child in another application (an embedded plug) is left to libatspi.
            whole = bus && path && qstrcmp(bus, parents[i].bus.constData()) == 0;
            if (whole) kids.push_back(Address{parents[i].connection, QByteArray(bus), QByteArray(path)});
            dbus_message_iter_next(&array);
        }
        if (whole) out.back() = std::move(kids);
    }
    return out;
}

std::vector<std::optional<dbus_uint32_t>> roles(const std::vector<Address>& objects) {
    std::vector<std::optional<dbus_uint32_t>> out;
    out.reserve(objects.size());
    for (const Message& reply : callAll(objects, {}, Call{"org.a11y.atspi.Accessible", "GetRole", {}})) {
        dbus_uint32_t role = 0;
        DBusMessageIter iter;
        if (reply.ok() && dbus_message_iter_init(reply.message, &iter) &&
            dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_UINT32) {
            dbus_message_iter_get_basic(&iter, &role);
            out.emplace_back(role);
        } else {
            out.emplace_back();
        }
    }
    return out;
}

std::vector<std::optional<QString>> texts(const std::vector<Address>& objects, const std::vector<bool>& wanted) {
    std::vector<std::optional<QString>> out;
    out.reserve(objects.size());
    for (const Message& reply : callAll(objects, wanted, Call{"org.a11y.atspi.Text", "GetText", {0, -1}})) {
        const char* text = nullptr;
        DBusMessageIter iter;
        if (reply.ok() && dbus_message_iter_init(reply.message, &iter) &&
            dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_STRING) {
            dbus_message_iter_get_basic(&iter, &text);
            out.emplace_back(QString::fromUtf8(text));
        } else {
            out.emplace_back();
        }
    }
    return out;
}

}  // namespace AtspiBus
