#pragma once
// A player on a real instrument context, stepped by the test one
// millisecond at a time, with a sink that writes down what leaves.

#include "knobs/KnobSet.h"
#include "realtime/MidiSink.h"
#include "song/Player.h"
#include "realtime/RtSource.h"
#include "realtime/TempoMap.h"
#include "realtime/VstiContext.h"

#include <cstdint>
#include <vector>

namespace ptx::test {

struct Sent {
    int t = 0;
    MidiMessage m;

    bool on() const { return m.isNoteOn(); }
    bool off() const { return m.isNoteOff(); }
};

class RecordingSink : public MidiSink {
public:
    void send(MidiMessage message, Millis at) noexcept override { sent.push_back({at.value, message}); }
    std::vector<Sent> sent;
};

class DisplaySource : public RtSource {
public:
    bool playing() const noexcept override { return false; }
    void displayEvent(std::uint32_t item) noexcept override { items.push_back(item); }
    std::vector<std::uint32_t> items;
};

class Listener : public PlayerListener {
public:
    void pushChordChange() noexcept override { ++pushes; }
    void resetKeyPressed() noexcept override { ++resets; }
    int pushes = 0;
    int resets = 0;
};

struct PlayerRig {
    PlayerRig()
    {
        context.open(source, player);
        context.setActive(true);
        context.start();
        player.attach(&context);
        player.setListener(&listener);
    }
    ~PlayerRig() { context.close(); }

    // Steps the clock to `ms` (the player follows every millisecond).
    void runTo(int ms) { context.advanceToTime(Millis{ms}); }
    // Delivers a message at `ms` (the clock must not be past it).
    void post(int ms, std::uint8_t status, int d1, int d2)
    {
        if (ms > context.now().value)
            runTo(ms - 1);
        context.postMessage({status, std::uint8_t(d1), std::uint8_t(d2)});
        runTo(ms);
    }
    std::vector<Sent> ons() const
    {
        std::vector<Sent> out;
        for (const Sent& s : sink.sent)
            if (s.on())
                out.push_back(s);
        return out;
    }
    void useVoicing(const std::vector<int>& pitches)
    {
        player.generator().setVoicing(StrumVoicing::fromPitches(pitches));
    }

    KnobSet knobs;
    TempoMap tempo;
    RecordingSink sink;
    DisplaySource source;
    Listener listener;
    Player player{knobs};
    VstiContext context{tempo, sink};
};

} // namespace ptx::test
