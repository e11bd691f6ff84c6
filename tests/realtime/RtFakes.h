#pragma once
// Test doubles around an output context: a player that records what the
// context hands it, a song engine whose playing flag the test sets, a host
// whose position the test scripts, and a sink that keeps what was sent.
// Everything is fixed-capacity so that the doubles themselves never
// allocate inside a NoAllocScope.

#include "realtime/HostTransport.h"
#include "realtime/MidiSink.h"
#include "realtime/OutputStage.h"
#include "realtime/RtContext.h"
#include "realtime/RtSource.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <vector>

namespace ptx::test {

// A fixed-capacity log: push never allocates (a full log ignores more).
template <class T, std::size_t N = 4096>
class Log {
public:
    void push(const T& v) noexcept
    {
        if (size_ < N)
            items_[size_++] = v;
    }
    std::vector<T> items() const { return std::vector<T>(items_.begin(), items_.begin() + static_cast<long>(size_)); }
    std::size_t size() const noexcept { return size_; }
    void clear() noexcept { size_ = 0; }

private:
    std::array<T, N> items_{};
    std::size_t size_ = 0;
};

struct Delivered {
    RtEvent event;
    bool muted = false;
    bool operator==(const Delivered&) const = default;
};

// What the player saw, in order: 'D' deliver, 'F' follow, 'J' jumped back.
struct PlayerCall {
    char what = 0;
    Tick tick;
    bool operator==(const PlayerCall&) const = default;
};

class RecordingPlayer final : public OutputStage {
public:
    void deliver(const RtEvent& event, bool muted) noexcept override
    {
        delivered.push({event, muted});
        calls.push({'D', event.tick});
        if (echo && context)
            context->sendNow(event.message);
        if (onDeliver)
            onDeliver(event);
    }
    void send(MidiMessage message) noexcept override
    {
        if (context)
            context->sendNow(message);
    }
    void followPosition(Tick position) noexcept override
    {
        calls.push({'F', position});
        follows.fetch_add(1);
    }
    void positionJumpedBack(Tick position) noexcept override { calls.push({'J', position}); }
    void contextStopped() noexcept override { stops.fetch_add(1); }

    // Delivered events of one kind: their data 1 bytes in order.
    std::vector<int> notes() const
    {
        std::vector<int> out;
        for (const Delivered& d : delivered.items())
            out.push_back(d.event.message.data1);
        return out;
    }

    Log<Delivered> delivered;
    Log<PlayerCall, 1 << 16> calls;
    std::atomic<int> stops{0};
    std::atomic<int> follows{0}; // readable from another thread
    RtContext* context = nullptr;
    bool echo = false; // send every delivered message on through the context
    void (*onDeliver)(const RtEvent&) = nullptr;
};

class TestSource final : public RtSource {
public:
    bool playing() const noexcept override { return isPlaying.load(); }
    void displayEvent(std::uint32_t item) noexcept override { items.push(item); }

    std::atomic<bool> isPlaying{true};
    Log<std::uint32_t> items;
};

class ScriptedHost final : public HostTransport {
public:
    TransportState transport() const noexcept override { return {playing.load(), Tick{position.load()}}; }
    Millis outputLatency() const noexcept override { return Millis{latency.load()}; }

    std::atomic<bool> playing{true};
    std::atomic<std::int32_t> position{0};
    std::atomic<std::int32_t> latency{0};
};

struct Sent {
    MidiMessage message;
    Millis at;
    bool operator==(const Sent&) const = default;
};

class CollectingSink final : public MidiSink {
public:
    void send(MidiMessage message, Millis at) noexcept override { sent.push({message, at}); }
    Log<Sent> sent;
};

constexpr MidiMessage noteOn(int note, int velocity = 100, int channel = 0)
{
    return MidiMessage{static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(note),
                       static_cast<std::uint8_t>(velocity)};
}

} // namespace ptx::test
