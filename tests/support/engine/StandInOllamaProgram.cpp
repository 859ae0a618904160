// The stand-in Ollama service as a program of its own, for tests that need it run by another account:
// it lists the program's model, prints its base address on a line of its own and serves until ended.
#include <unistd.h>

#include <cstdio>

#include "support/StandInOllama.h"

int main() {
    StandInOllama server;
    if (server.port() < 0) return 1;
    std::printf("%s\n", qPrintable(server.base()));
    std::fflush(stdout);
    for (;;) ::pause();  // until a signal ends it
}
