// The thread hop and the background writes the list stores share.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <future>
#include <thread>
#include <vector>

#include "core/SerialQueue.h"
#include "core/StoreQueue.h"

namespace {

struct Owner : QObject {
    StorePosts posts{this};
};

TEST(StorePostsTest, ChangesFromOtherThreadsRunOnTheStoresThreadInCallOrder) {
    Owner owner;
    std::vector<int> ran;
    std::vector<QThread*> threads;
    // `ran` and `threads` need no lock: the worker only posts, and the callbacks that fill them
    // run after the join, inside processEvents().
    std::thread worker([&] {
        EXPECT_FALSE(owner.posts.onOwnThread());
        for (int i = 0; i < 50; ++i)
            owner.posts.post([&, i] {
                ran.push_back(i);
                threads.push_back(QThread::currentThread());
            });
    });
    worker.join();
    EXPECT_TRUE(owner.posts.onOwnThread());
    EXPECT_TRUE(ran.empty()) << "nothing runs before the event loop does";
    QCoreApplication::processEvents();
    ASSERT_EQ(ran.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(ran[size_t(i)], i);
    for (QThread* t : threads) EXPECT_EQ(t, QThread::currentThread());
}

TEST(StorePostsTest, WhatIsPostedToAStoreDeletedMeanwhileNeverRuns) {
    bool ran = false;
    // On the heap so it can be deleted after the post and before processEvents(), which is the gap
    // under test.
    auto* owner = new Owner;
    std::thread worker([&] { owner->posts.post([&] { ran = true; }); });
    worker.join();
    delete owner;
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

TEST(StoreSavesTest, SavesThatComeFasterThanWritesWriteOnlyTheNewest) {
    SerialQueue io(QStringLiteral("test.saves"));
    std::promise<void> release;
    // share() gives a copyable future, which a plain std::future is not, so the task holding it
    // can be copied too.
    io.async([gate = release.get_future().share()] { gate.wait(); });  // a slow write in progress
    std::vector<int> written;
    {
        StoreSaves saves(io);
        // The gate still blocks the queue here, so 1 and 2 are replaced before their turn and only
        // 3 gets written.
        for (int i = 1; i <= 3; ++i) saves.save([&written, i] { written.push_back(i); });
        release.set_value();
        io.drain();
        EXPECT_EQ(written, std::vector<int>{3});
        // The store goes out of scope right after this save, so the write of 4 must not depend on
        // it.
        saves.save([&written] { written.push_back(4); });
    }
    io.drain();  // a save handed over is written even when its store is gone
    EXPECT_EQ(written, (std::vector<int>{3, 4}));
}

}  // namespace
