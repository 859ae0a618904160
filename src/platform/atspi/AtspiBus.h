#pragma once
// Reads on the accessibility bus that libatspi makes one round trip each: a parent's children in one
// call, and the same question about many objects sent at once and answered together. Event loop only,
// like libatspi itself.
#include <dbus/dbus.h>

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace AtspiBus {

// How long a reply is waited for (set with the accessibility time-out).
void setTimeout(int ms);

// One object of one application: its connection, its bus name and its path.
struct Address {
    DBusConnection* connection = nullptr;
    QByteArray bus;
    QByteArray path;
};

// One call to an object: interface, method and its arguments (int32s only, as the reads here need).
struct Call {
    const char* interface;
    const char* method;
    std::vector<dbus_int32_t> ints;
};

// The children of each object in order, one GetChildren call each, all sent at once; none for an object
// whose call failed or that has children in another application.
std::vector<std::optional<std::vector<Address>>> children(const std::vector<Address>& parents);

// The roles of `objects`, asked all at once; a failed answer is none.
std::vector<std::optional<dbus_uint32_t>> roles(const std::vector<Address>& objects);
// Each object's whole text (Text.GetText 0..-1); none when it has no text or the call failed.
std::vector<std::optional<QString>> texts(const std::vector<Address>& objects, const std::vector<bool>& wanted);

}  // namespace AtspiBus
