// Freed memory goes back to the system once work is over: asks gather into one trim after the quiet,
// run off the event loop, long work on the workers asks by itself, and a trim returns what was freed.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "core/HeapTrim.h"
#include "core/Workers.h"
#include "support/WaitFor.h"

namespace {

struct Counted {
    std::atomic<int> trims{0};
    std::atomic<QThread*> on{nullptr};

    Counted() {
        HeapTrim::setTrimmer(
            [this] {
                on = QThread::currentThread();
                ++trims;
            },
            0.3);
    }
    ~Counted() { HeapTrim::setTrimmer(nullptr); }
};

TEST(HeapTrimTest, ABurstOfAsksTrimsOnceAfterTheQuietOffTheEventLoop) {
    Counted counted;
    for (int i = 0; i < 4; ++i) {
        HeapTrim::soon();
        waitServing([] { return false; }, 0.1);
    }
    std::thread([] { HeapTrim::soon(); }).join();  // an ask from another thread moves the trim on too
    waitServing([] { return false; }, 0.15);
    EXPECT_EQ(counted.trims.load(), 0) << "trimmed before the work had been quiet for its time";
    ASSERT_TRUE(waitServing([&] { return counted.trims.load() > 0; }, 10));
    waitServing([] { return false; }, 0.6);
    EXPECT_EQ(counted.trims.load(), 1);
    EXPECT_NE(counted.on.load(), QCoreApplication::instance()->thread());
}

TEST(HeapTrimTest, LongWorkOnTheWorkersAsksForATrimAndQuickWorkDoesNot) {
    Counted counted;
    for (int i = 0; i < 20; ++i) Workers::start([] {});
    ASSERT_TRUE(Workers::waitForDone(10));
    waitServing([] { return false; }, 0.8);
    EXPECT_EQ(counted.trims.load(), 0);

    Workers::start([] { QThread::msleep(std::lround(HeapTrim::longWork * 1000) + 100); });
    ASSERT_TRUE(Workers::waitForDone(10));
    EXPECT_TRUE(waitServing([&] { return counted.trims.load() == 1; }, 10));
}

#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer's allocator keeps freed memory in its own quarantine
TEST(HeapTrimTest, ATrimGivesBackFreedBlocksTheHeapHeldBelowABlockStillInUse) {
    // Many middle-sized blocks, as a recogniser's search or a picture's pieces are, all freed but the
    // last: the heap cannot shrink from its end, so only a trim gives their pages back.
    constexpr int count = 2000, size = 32 * 1024;
    std::vector<char*> blocks;
    for (int i = 0; i < count; ++i) {
        blocks.push_back(static_cast<char*>(std::malloc(size)));
        std::memset(blocks.back(), 1, size);
    }
    for (int i = 0; i + 1 < count; ++i) std::free(blocks[i]);
    const double held = HeapTrim::residentMegabytes();
    const double returned = HeapTrim::now();
    EXPECT_GT(returned, 40.0) << "resident before the trim: " << held << " MB";
    EXPECT_LT(HeapTrim::residentMegabytes(), held - 40.0);
    std::free(blocks.back());
}
#endif

}  // namespace
