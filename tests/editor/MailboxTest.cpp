// The editor's mailbox: order, overflow, posting without allocation from
// several threads at once.

#include "editor/model/Mailbox.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace ptx::editor {
namespace {

// Collects the mails in the order drain hands them over, so a test can check a whole sequence at
// once.
std::vector<Mail> drained(Mailbox& box)
{
    std::vector<Mail> all;
    box.drain([&](const Mail& m) { all.push_back(m); });
    return all;
}

// Three posts of three shapes: a kind with a packed position, a whole Mail carrying a chord, and a
// kind with only a value.
TEST(MailboxTest, MailArrivesInOrderWithItsValues)
{
    Mailbox box;
    Mail chord;
    chord.kind = MailKind::MidiChord;
    chord.chord.noteCount = 3;
    chord.chord.notes = {60, 64, 67};
    // The second argument of post lands in w and the third in l. packPosition(7, 3) must come back
    // as measure 7 and slot 3 through unpackMeasure and unpackSlot.
    EXPECT_TRUE(box.post(MailKind::SetBbCursor, 0, packPosition(7, 3)));
    EXPECT_TRUE(box.post(chord));
    EXPECT_TRUE(box.post(MailKind::StartStop, -1));
    const auto all = drained(box);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].kind, MailKind::SetBbCursor);
    EXPECT_EQ(unpackMeasure(all[0].l), 7);
    EXPECT_EQ(unpackSlot(all[0].l), 3);
    EXPECT_EQ(all[1].chord.notes[2], 67);
    EXPECT_EQ(all[2].w, -1);
    // A drain takes what it hands over, so a second drain right after finds nothing.
    EXPECT_TRUE(drained(box).empty());
}

// Fills the box to exactly kCapacity. Each post past that returns false and is counted by
// dropped() instead of being stored.
TEST(MailboxTest, OverflowDropsAndAsksForOneRefresh)
{
    Mailbox box;
    for (std::size_t i = 0; i < Mailbox::kCapacity; ++i)
        ASSERT_TRUE(box.post(MailKind::KnobChanged, static_cast<std::int32_t>(i)));
    EXPECT_FALSE(box.post(MailKind::KnobChanged, 1));
    EXPECT_FALSE(box.post(MailKind::KnobChanged, 2));
    EXPECT_EQ(box.dropped(), 2u);
    const auto all = drained(box);
    ASSERT_EQ(all.size(), Mailbox::kCapacity + 1);
    // Two drops still give a single RefreshAll, and it comes after all the stored mail.
    EXPECT_EQ(all.back().kind, MailKind::RefreshAll);
    // The last stored mail is the last post that fit (w = kCapacity - 1), so overflowing posts
    // overwrite nothing.
    EXPECT_EQ(all[Mailbox::kCapacity - 1].w, static_cast<std::int32_t>(Mailbox::kCapacity - 1));
    // The previous drain used up the refresh, so this drain yields only the new mail.
    EXPECT_TRUE(box.post(MailKind::ChangeChords)); // room again, no second refresh
    const auto next = drained(box);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].kind, MailKind::ChangeChords);
}

// The scope covers every post, whether it fits or overflows, so both paths have to manage without
// allocating.
TEST(MailboxTest, PostingNeverAllocates)
{
    Mailbox box;
    Mail mail;
    mail.kind = MailKind::SetUserChord;
    {
        test::NoAllocScope noAlloc("Mailbox::post");
        for (int i = 0; i < 1000; ++i)
            box.post(mail);
    }
    EXPECT_FALSE(drained(box).empty()); // the posts arrived (or their one refresh)
}

// Four threads each post kEach KbdNote mails, with the thread number in w and a counter in l,
// while this thread drains.
TEST(MailboxTest, ThreadsPostWhileTheUiThreadDrains)
{
    Mailbox box;
    constexpr int kThreads = 4;
    constexpr int kEach = 5000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&box, t] {
            for (int i = 0; i < kEach; ++i)
                box.post(MailKind::KbdNote, t, i);
        });
    std::vector<int> lastSeen(kThreads, -1);
    std::size_t received = 0;
    bool refreshed = false;
    auto handle = [&](const Mail& m) {
        if (m.kind == MailKind::RefreshAll) {
            refreshed = true;
            return;
        }
        // Mails from different threads may interleave, but each thread's counter must rise
        // strictly.
        EXPECT_GT(m.l, lastSeen[std::size_t(m.w)]); // each thread's mail in its order
        lastSeen[std::size_t(m.w)] = static_cast<int>(m.l);
        ++received;
    };
    for (auto& thread : threads) {
        // Drains once while the producers may still be posting, then blocks in join. The inner
        // check keeps join from running on a thread that is already joined.
        while (thread.joinable()) {
            box.drain(handle);
            if (thread.joinable()) {
                thread.join();
            }
        }
    }
    // Takes whatever the threads posted after the last drain.
    box.drain(handle);
    // Each of the 4 × 5000 = 20000 posts is either received or counted as dropped, never both and
    // never lost.
    EXPECT_EQ(received + box.dropped(), std::size_t(kThreads * kEach));
    // A RefreshAll shows up exactly when something was dropped.
    EXPECT_EQ(refreshed, box.dropped() > 0);
}

} // namespace
} // namespace ptx::editor
