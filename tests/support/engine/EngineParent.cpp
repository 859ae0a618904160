// Starts the built-in engine from the current home's settings and models, prints the base address it
// got ("none" when it could not start) and waits to be killed.
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>

#include "model/BuiltInEngine.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::optional<QString> base = BuiltInEngine::shared().ensureRunning();
    std::printf("%s\n", base ? qPrintable(*base) : "none");
    std::fflush(stdout);
    for (;;) ::pause();
}
