#pragma once
// A server child's own network, for a server that has no key of its own: the child runs under the
// helper "parlune-isolate" in a user and network namespace of its own, so its loopback port exists for
// no other process on the computer. This program reaches it only through sockets the helper makes inside
// that namespace and hands over a socket pair; any client call that should reach the server asks
// connect() for its socket.
#include <QString>
#include <memory>
#include <mutex>
#include <optional>

class PrivateNetwork {
public:
    // A new pair: our end, and the child's end to hand over as its descriptor 3. None when no pair can
    // be made.
    static std::shared_ptr<PrivateNetwork> make();
    ~PrivateNetwork();
    PrivateNetwork(const PrivateNetwork&) = delete;
    PrivateNetwork& operator=(const PrivateNetwork&) = delete;

    // The helper program, for this program's executable: where it is installed (libexec/parlune beside
    // the program's bin folder), else beside the executable (the build tree), else the one named by
    // useBuiltHelper(); none when none is there.
    static std::optional<QString> helper();
    static std::optional<QString> helperFor(const QString& programDir);
    // Test programs, which live elsewhere in the build tree than the program, name the helper it built.
    static void useBuiltHelper(const QString& path);

    // The child's end (to pass on at the start); closed here by childStarted().
    int childEnd() const { return childEnd_; }
    void childStarted();

    // True once the helper said the namespace was made; false when it said it was not (the server then
    // shares the loopback) or has not said within a few seconds.
    bool isolated();
    // A new unconnected TCP socket in the server's network (in ours when it is not isolated); -1 when the
    // helper does not answer within `wait` seconds (it has ended, or is stopped). The caller owns it.
    // Callers on any thread take turns, within the same wait.
    static constexpr double answerWait = 5;
    int connect(double wait = answerWait);

private:
    PrivateNetwork(int ours, int theirs) : ours_(ours), childEnd_(theirs) {}
    // Reads the helper's first byte; caller holds mutex_.
    void learnMode(int waitMs);

    std::timed_mutex mutex_;
    const int ours_;
    int childEnd_;
    std::optional<bool> isolated_;
};
