#pragma once
// What a stranger can put where a launch looks for the running Parlune: a socket at `path` whose
// listener runs as another user (nobody) and answers every request "ok" as a Parlune would. It needs
// root to become another user; listening() is false without it. Ended with the object.
#include <sys/types.h>

#include <QString>

class Squatter {
public:
    explicit Squatter(const QString& path);
    ~Squatter();
    Squatter(const Squatter&) = delete;
    Squatter& operator=(const Squatter&) = delete;

    bool listening() const { return pid_ > 0; }
    static constexpr uid_t uid = 65534;

private:
    pid_t pid_ = -1;
};
