/*
 * Runs a triple buffer of tempo requests between one publishing thread and the builder's own
 * thread. publish() swaps the publisher's filled slot into latest_ with kFresh set and takes back
 * whatever slot was there, while takeLatest() on the builder thread swaps its own slot in, without
 * the flag, whenever the flag is set. The published_ counter, with atomic wait and notify, wakes
 * the builder. handled_ records the counter value each pass started from, and settle() waits on
 * it. The destructor sets quit_ and bumps the counter, so the loop builds a still-fresh request
 * before it returns.
 */
#include "realtime/TempoMapBuilder.h"

#include <chrono>

namespace ptx {

TempoMapBuilder::TempoMapBuilder(TempoMap& map, std::size_t listCapacity)
    : map_(map)
{
    for (Request& slot : slots_)
        slot.list.reserve(listCapacity);
    // The thread starts last, after every slot is reserved, so run() only ever sees initialised
    // members.
    thread_ = std::thread([this] { run(); });
}

TempoMapBuilder::~TempoMapBuilder()
{
    quit_.store(true, std::memory_order_release);
    // Bumping the counter makes wait(seen) in run() return even when nothing new was published.
    published_.fetch_add(1, std::memory_order_acq_rel);
    published_.notify_one();
    thread_.join();
}

void TempoMapBuilder::publish() noexcept
{
    const std::uint32_t previous =
        latest_.exchange(static_cast<std::uint32_t>(publisherSlot_) | kFresh, std::memory_order_acq_rel);
    // A returned slot that still carries kFresh was never taken; masking it gives back the index,
    // and the next draft overwrites that untaken request.
    publisherSlot_ = previous & ~kFresh;
    published_.fetch_add(1, std::memory_order_release);
    published_.notify_one(); // a futex wake: no lock, no allocation
}

bool TempoMapBuilder::takeLatest() noexcept
{
    if ((latest_.load(std::memory_order_acquire) & kFresh) == 0)
        return false;
    // Putting the builder's slot back without kFresh marks the latest as taken; if a publish lands
    // between the load and this exchange, the newer slot is the one taken.
    const std::uint32_t previous = latest_.exchange(static_cast<std::uint32_t>(builderSlot_), std::memory_order_acq_rel);
    builderSlot_ = previous & ~kFresh;
    return true;
}

void TempoMapBuilder::buildInto(TempoMap& map, const Request& r)
{
    map.replace(TempoMap::build(r.list, r.tickOffset, r.hostTempo, r.ticksPerQuarter), r.ticksPerQuarter);
}

void TempoMapBuilder::run() noexcept
{
    for (;;) {
        // Read before taking: a publish after this load changes published_, so the wait below
        // returns at once instead of sleeping past it.
        const std::uint32_t seen = published_.load(std::memory_order_acquire);
        if (takeLatest()) {
            try {
                buildInto(map_, slots_[builderSlot_]);
                builtCount_.fetch_add(1, std::memory_order_acq_rel);
            } catch (...) {
                // Out of memory: conversions keep the previous map.
            }
        }
        // Storing seen rather than the current count makes settle() keep waiting for anything
        // published after this pass began.
        handled_.store(seen, std::memory_order_release);
        handled_.notify_all();
        if (quit_.load(std::memory_order_acquire) && (latest_.load(std::memory_order_acquire) & kFresh) == 0)
            return;
        published_.wait(seen, std::memory_order_acquire);
    }
}

void TempoMapBuilder::settle() const noexcept
{
    const std::uint32_t target = published_.load(std::memory_order_acquire);
    // The signed difference stays correct across uint32 wraparound: handled 0xFFFFFFFF against
    // target 1 gives -2, so it keeps waiting.
    for (std::uint32_t handled = handled_.load(std::memory_order_acquire);
         static_cast<std::int32_t>(handled - target) < 0; handled = handled_.load(std::memory_order_acquire))
        handled_.wait(handled, std::memory_order_acquire);
}

} // namespace ptx
