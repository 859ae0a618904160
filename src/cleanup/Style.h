#pragma once
// The writing style the application in front expects. Never stored: derived again for every run from
// the application's id (the Mac's bundle id, or on this desktop its WM_CLASS or .desktop id).
#include <QHashFunctions>
#include <QString>
#include <optional>

class Style {
public:
    enum Value { email, message, code, plain };
    constexpr Style(Value v) : value_(v) {}
    constexpr operator Value() const { return value_; }

    static std::optional<Style> fromRaw(const QString& raw);  // exact, case-sensitive
    QString rawValue() const;

    // The style of an application: its id lower-cased, tested against the email, message and code
    // prefixes in that order; the first list holding a prefix of it decides. Anything else, and a
    // missing id, is plain.
    static Style forApp(const std::optional<QString>& bundleID);

private:
    Value value_;
};

inline size_t qHash(Style style, size_t seed = 0) { return qHash(int(Style::Value(style)), seed); }
