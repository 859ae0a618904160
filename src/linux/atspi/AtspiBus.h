#pragma once
// The accessibility thread's own connection to the accessibility bus, and the calls made on it. The
// connection is private to that thread, has no match rules (so no program's events ever reach it) and
// is never attached to a main loop: it is read only while a call waits for its answer, and whatever
// else arrived is dropped after each piece of work. Nothing can dispatch inside an answer's wait.
// Accessibility thread only.
#include <dbus/dbus.h>

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>
#include <variant>
#include <vector>

namespace AtspiBus {

// One object of one application: its bus name and its path.
struct Address {
    QByteArray bus;
    QByteArray path;
    bool valid() const { return !bus.isEmpty() && !path.isEmpty(); }
    // The object's place, as a key for a walk's visited set.
    QByteArray key() const { return bus + '\n' + path; }
    bool operator==(const Address& other) const { return bus == other.bus && path == other.path; }
};

// The desktop: the registry's root object, whose children are the applications.
Address desktop();

// A boolean argument (dbus_bool_t is an unsigned integer, so it needs a type of its own).
struct Flag {
    bool value = false;
};
// A Collection match rule: the objects that hold all of `states` and have one of `roles` (AtspiStateType,
// AtspiRole values); no attributes or interfaces asked for.
struct MatchRule {
    std::vector<int> states;
    std::vector<unsigned> roles;
};
// One call to an object: interface, method and its arguments (a QByteArray is a UTF-8 string).
using Arg = std::variant<dbus_int32_t, dbus_uint32_t, QByteArray, Flag, MatchRule>;
struct Call {
    const char* interface;
    const char* method;
    std::vector<Arg> args;
};
// Reading a property of the given interface (org.freedesktop.DBus.Properties.Get).
Call property(const char* interface, const char* name);

// An answer; a failed call, an error answer and no answer at all read as not ok.
class Reply {
public:
    Reply() = default;
    explicit Reply(DBusMessage* message) : message_(message) {}
    ~Reply();
    Reply(Reply&& other) noexcept : message_(other.message_) { other.message_ = nullptr; }
    Reply& operator=(Reply&& other) noexcept;
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    bool ok() const;
    DBusMessage* message() const { return message_; }

private:
    DBusMessage* message_ = nullptr;
};

// Whether the connection is up (opened on first use, and again after it dropped).
bool connected();
// Sends `call` to every wanted object before waiting for the first answer, so an application answers them
// in one go instead of one round trip each. Calls end by the running work's deadline; an application
// that left one unanswered is not asked again until it answers a ping, so it costs one wait, not one
// per call.
std::vector<Reply> callAll(const std::vector<Address>& objects, const Call& call, const std::vector<bool>& wanted = {});
Reply call(const Address& object, const Call& call);

// Whether the application on `bus` left a call unanswered and has not answered its ping since.
bool unanswering(const QByteArray& bus);

// The answer's first value (a property's value unwrapped); none when it is not of that type.
std::optional<QString> string(const Reply& reply);
std::optional<int> int32(const Reply& reply);
std::optional<unsigned> uint32(const Reply& reply);
std::optional<bool> boolean(const Reply& reply);
// An object reference, (so).
std::optional<Address> address(const Reply& reply);
// A list of object references, a(so).
std::optional<std::vector<Address>> addresses(const Reply& reply);
// The integers of a structure or array of integers, (iiii) or au, or of an answer of several: ii.
std::optional<std::vector<qint64>> integers(const Reply& reply);
// A list of strings, as.
std::optional<QList<QByteArray>> strings(const Reply& reply);

// The process ids of the connections named `buses` (the bus daemon knows them); none where unknown.
std::vector<std::optional<qint64>> processIds(const std::vector<QByteArray>& buses);

// What was learned of one program by asking it, kept by its unique bus name while the connection lasts:
// a bus started again gives the same names to other programs.
struct Facts {
    std::optional<bool> countsUtf16;   // its text offsets count UTF-16 units (Qt), not characters
    bool withoutCollection = false;    // it has no Collection question
    QSet<unsigned> withoutText;        // roles whose objects all refused their text (Qt's labels)
};
// Not to be held across a call: the connection, and all of it with it, may go in any call.
Facts& facts(const QByteArray& bus);

// How long an application that left a call unanswered is set aside when it answers no ping (for tests).
void setPingLifetime(int ms);
// As at start: no connection, no try to open one yet, the ping lifetime as it was (tests give each case a
// bus of its own, which the pause between tries would keep it from reaching at once).
void resetForTests();

// Drops whatever arrived that is not an answer; answers calls made to us with an error.
void drain();
void close();

}  // namespace AtspiBus
