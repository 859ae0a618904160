// Makes and destroys application objects, one after another, while other threads keep handing work to
// the event loop: each hand-over is taken or refused, never made to an object being destroyed.
#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "core/MainLoop.h"

int main(int argc, char** argv) {
    constexpr int rounds = 200;
    for (int round = 0; round < rounds; ++round) {
        auto* app = new QCoreApplication(argc, argv);
        std::atomic<bool> stop{false};
        std::atomic<int> refused{0};
        std::vector<std::thread> posters;
        for (int i = 0; i < 3; ++i)
            posters.emplace_back([&] {
                while (!stop) {
                    if (!MainLoop::post([] {})) ++refused;
                    std::this_thread::sleep_for(std::chrono::microseconds(20));
                }
            });
        std::this_thread::sleep_for(std::chrono::microseconds(200 + 37 * (round % 20)));
        delete app;
        while (refused == 0) std::this_thread::yield();
        stop = true;
        for (std::thread& t : posters) t.join();
    }
    std::puts("ended");
    return 0;
}
