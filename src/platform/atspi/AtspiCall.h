#pragma once
// Small helpers around libatspi's C calls: an error slot that frees itself, and owned strings.
#include <atspi/atspi.h>

#include <QString>
#include <optional>

namespace AtspiCall {

// Pass as the GError** of a call; reads as failed when the call set it.
class Error {
public:
    Error() = default;
    ~Error() {
        if (error_) g_error_free(error_);
    }
    Error(const Error&) = delete;
    Error& operator=(const Error&) = delete;
    operator GError**() { return &error_; }
    bool failed() const { return error_ != nullptr; }

private:
    GError* error_ = nullptr;
};

// Takes ownership of a string libatspi returned; none for null.
inline std::optional<QString> take(gchar* text) {
    if (!text) return std::nullopt;
    QString result = QString::fromUtf8(text);
    g_free(text);
    return result;
}

// Releases a GObject (interface handles, accessibles) at the end of a scope.
template <typename T>
class Ref {
public:
    explicit Ref(T* object = nullptr) : object_(object) {}
    ~Ref() {
        if (object_) g_object_unref(object_);
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    T* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_;
};

}  // namespace AtspiCall
