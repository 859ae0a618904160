// Preloaded into the sounder by the quit test: each thread of the sound backend but the program's main
// one lingers a tenth of a second after it gives back the backend's lock, before it goes on in the
// backend's own code. The backend's player thread gives the lock back last as it leaves, so a program
// that unloads the backend under a playing sound has it return into unmapped code every time, where
// without the delay the window is a few instructions wide. The main thread is never held up.
#include <dlfcn.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace {
using Unlock = void (*)(void*);

Unlock realUnlock() {
    static const Unlock real = reinterpret_cast<Unlock>(dlsym(RTLD_NEXT, "ca_mutex_unlock"));
    return real;
}
}  // namespace

extern "C" __attribute__((visibility("default"))) void ca_mutex_unlock(void* mutex) {
    realUnlock()(mutex);
    if (::syscall(SYS_gettid) == ::getpid()) return;
    timespec linger{0, 100'000'000};
    while (::nanosleep(&linger, &linger) != 0) {
    }
}
