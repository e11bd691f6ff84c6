/*
 * Checks SharedLock, a lock with shared and exclusive holders, along with its guards. Shared
 * holders on different threads coexist, and tryLockShared returns false at once while another
 * thread holds the lock exclusively. The exclusive holder may take the lock again, both
 * exclusively and shared, and an exclusive request waits until the last shared holder leaves. A
 * stress run with one writer and three try-readers confirms the writer never finds a reader
 * inside. Threads hand over through atomic flags with yield loops or short sleeps.
 */
#include "plugin/SharedLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace ptx {
namespace {

TEST(SharedLock, SharedHoldersRunSideBySide)
{
    SharedLock lock;
    lock.lockShared();
    std::thread other([&] {
        EXPECT_TRUE(lock.tryLockShared());
        lock.unlockShared();
    });
    other.join();
    // The other thread has already released its hold, so only the main thread's hold is counted.
    EXPECT_EQ(lock.sharedHolders(), 1);
    lock.unlockShared();
    EXPECT_EQ(lock.sharedHolders(), 0);
}

TEST(SharedLock, AudioThreadNeverWaitsOnAnExclusiveHolder)
{
    SharedLock lock;
    std::atomic<bool> held{false}, release{false};
    std::thread owner([&] {
        ExclusiveGuard guard(lock);
        held = true;
        while (!release)
            std::this_thread::yield();
    });
    while (!held)
        std::this_thread::yield();
    EXPECT_FALSE(lock.tryLockShared()); // returns at once instead of waiting
    release = true;
    owner.join();
    EXPECT_TRUE(lock.tryLockShared());
    lock.unlockShared();
}

TEST(SharedLock, ExclusiveHolderMayTakeItAgainBothWays)
{
    SharedLock lock;
    lock.lockExclusive();
    // Taken twice, so it needs two unlocks: after the first, heldExclusivelyByMe still answers
    // true.
    lock.lockExclusive();
    {
        SharedGuard nested(lock); // the output switch calling back into forwarding
        // The owning thread may share the lock it holds exclusively, so the try guard converts to
        // true.
        TrySharedGuard audio(lock);
        EXPECT_TRUE(audio);
    }
    lock.unlockExclusive();
    EXPECT_TRUE(lock.heldExclusivelyByMe());
    lock.unlockExclusive();
    EXPECT_FALSE(lock.heldExclusivelyByMe());
    std::thread other([&] {
        EXPECT_TRUE(lock.tryLockShared());
        lock.unlockShared();
    });
    other.join();
}

TEST(SharedLock, ExclusiveWaitsUntilTheLastSharedHolderLeaves)
{
    SharedLock lock;
    lock.lockShared();
    lock.lockShared();
    std::atomic<bool> acquired{false};
    std::thread writer([&] {
        ExclusiveGuard guard(lock);
        acquired = true;
    });
    // The 20 ms sleeps give the writer time to get in if it wrongly could; acquired must stay
    // false while either shared hold remains.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(acquired);
    lock.unlockShared();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(acquired);
    lock.unlockShared(); // the last one wakes the writer
    writer.join();
    EXPECT_TRUE(acquired);
    EXPECT_EQ(lock.sharedHolders(), 0);
}

TEST(SharedLock, ManyThreadsKeepTheCountsStraight)
{
    SharedLock lock;
    int guarded = 0;
    std::atomic<int> readersInside{0};
    std::atomic<bool> violated{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                if (t == 0) {
                    ExclusiveGuard guard(lock);
                    // readersInside is non-zero only while a reader holds its guard, so a non-zero
                    // value here means the writer and a reader overlapped.
                    if (readersInside.load() != 0)
                        violated = true;
                    ++guarded;
                } else if (TrySharedGuard guard(lock); guard) {
                    ++readersInside;
                    --readersInside;
                }
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_FALSE(violated);
    // guarded is a plain int written only under the exclusive guard; 2000 shows every writer
    // iteration got the lock.
    EXPECT_EQ(guarded, 2000);
    EXPECT_EQ(lock.sharedHolders(), 0);
}

} // namespace
} // namespace ptx
