#pragma once
// Sanitizer defaults for every test binary (included once, by the test main): Qt and the system
// libraries it loads keep caches alive until exit, which the leak checker would report as ours;
// undefined behaviour stops the test.
extern "C" __attribute__((used, visibility("default"))) const char* __asan_default_options() {
    return "detect_leaks=0";
}
extern "C" __attribute__((used, visibility("default"))) const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}
