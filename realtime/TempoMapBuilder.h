#pragma once
// TempoMapBuilder: builds the tempo map off the real-time threads. The
// host's real-time thread fills a request (the host's tempo list, the tick
// offset, the tempo and the resolution) in place and publishes it; a thread
// of the builder's own builds the segments, swaps them into the map and
// frees the old ones. Publishing is wait-free and allocates nothing while the
// list fits the capacity reserved up front (a longer list grows the buffer
// once, on the publishing thread).
//
// Requests pass through a triple buffer: the publisher owns one slot, the
// builder another, the third is the latest published one; a burst of
// changes builds only the newest. One publisher at a time.

#include "realtime/TempoMap.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

namespace ptx {

class TempoMapBuilder {
public:
    struct Request {
        std::vector<TempoListEntry> list; // empty: one segment at hostTempo
        Tick tickOffset;
        std::int32_t hostTempo = 0;
        std::int32_t ticksPerQuarter = 0;
    };

    // [ui] Starts the builder thread for `map`, which must outlive it.
    explicit TempoMapBuilder(TempoMap& map, std::size_t listCapacity = 1024);
    // [ui] Builds what was published last, then ends the thread.
    ~TempoMapBuilder();
    TempoMapBuilder(const TempoMapBuilder&) = delete;
    TempoMapBuilder& operator=(const TempoMapBuilder&) = delete;

    // [rt] The publisher's slot: overwrite every field, then publish().
    Request& draft() noexcept { return slots_[publisherSlot_]; }
    // [rt] Hands the draft to the builder thread. Wait-free.
    void publish() noexcept;

    // [ui] Waits until every request published so far is in the map.
    void settle() const noexcept;
    // [any] Maps built so far.
    std::uint64_t built() const noexcept { return builtCount_.load(std::memory_order_acquire); }

    // [any] Builds a request into `map` on the calling thread (start-up).
    static void buildInto(TempoMap& map, const Request& request);

private:
    static constexpr std::uint32_t kFresh = 4; // with the slot index of the latest request

    void run() noexcept;
    bool takeLatest() noexcept;

    TempoMap& map_;
    std::array<Request, 3> slots_;
    std::size_t publisherSlot_ = 0;      // the publisher's
    std::size_t builderSlot_ = 1;        // the builder thread's
    std::atomic<std::uint32_t> latest_{2}; // the third slot, | kFresh when not yet taken
    std::atomic<std::uint32_t> published_{0};
    std::atomic<std::uint32_t> handled_{0};
    std::atomic<std::uint64_t> builtCount_{0};
    std::atomic<bool> quit_{false};
    std::thread thread_;
};

} // namespace ptx
