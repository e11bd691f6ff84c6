#pragma once
// Song engine tests: inline patterns, a chart with real chords, and a song
// engine played through a real instrument context on a 120 bpm tempo map,
// stepped block by block like the audio thread does, into a sink that keeps
// every message with the tick it left at.

#include "chords/ChordSymbolParser.h"
#include "realtime/MidiSink.h"
#include "realtime/TempoMap.h"
#include "realtime/VstiContext.h"
#include "song/SongEngine.h"
#include "strum/Pattern.h"

#include "platform/Prompter.h"

#include <initializer_list>
#include <vector>

namespace ptx::test {

inline PatternEvent strokeNote(int time, int code, int velocity = 100, int length = 60, int channel = 0)
{
    PatternEvent e;
    e.time = time;
    e.kind = PatternEventKind::Note;
    e.channel = std::uint8_t(channel);
    e.data1 = std::uint8_t(code);
    e.data2 = std::uint8_t(velocity);
    e.length = length;
    return e;
}

inline PatternEvent patternEvent(int time, PatternEventKind kind, int d1, int d2 = 0)
{
    PatternEvent e;
    e.time = time;
    e.kind = kind;
    e.data1 = std::uint8_t(d1);
    e.data2 = std::uint8_t(d2);
    return e;
}

// A 4/4 pattern at 240 per quarter, one measure long unless the events reach further.
inline Pattern makePattern(std::vector<PatternEvent> events, std::int32_t entryLength = -1)
{
    Pattern p;
    p.data.division = 240;
    p.data.events = std::move(events);
    p.data.endTime = p.data.events.empty() ? -1 : p.data.events.back().time;
    p.computeLength();
    if (entryLength > 0)
        p.length = entryLength;
    return p;
}

// Quarter-note down strums through one measure.
inline Pattern quarterStrums(std::int32_t entryLength = -1)
{
    return makePattern({strokeNote(0, 17), strokeNote(240, 17), strokeNote(480, 17), strokeNote(720, 17)},
                       entryLength);
}

inline void setTempo120(TempoMap& map, std::int32_t ticksPerQuarter)
{
    map.replace(TempoMap::build({}, Tick{0}, 120000, ticksPerQuarter), ticksPerQuarter);
}

struct SentAt {
    Millis at;
    MidiMessage message;
};

// Keeps what the context sends; reserved up front so that the real-time
// path under test is the only thing that could allocate.
class CaptureSink final : public MidiSink {
public:
    CaptureSink() { sent.reserve(1 << 16); }
    void send(MidiMessage message, Millis at) noexcept override
    {
        if (sent.size() < sent.capacity())
            sent.push_back({at, message});
    }
    std::vector<SentAt> sent;
};

// A song engine on an instrument context, started at tick 0.
struct EngineRig {
    explicit EngineRig(std::int32_t ticksPerQuarter = 480)
        : context(map, sink)
        , engine(nullptr, prompter)
    {
        setTempo120(map, ticksPerQuarter);
        engine.attachContext(context, &map);
        context.setActive(true);
    }
    ~EngineRig() { engine.detachContext(); }

    void setChord(ChartPosition p, const char* symbol)
    {
        const auto lock = engine.chart().lock();
        engine.chart().setChord(p, parseChordSymbol(symbol));
    }
    void setPattern(ChartPosition p, const Pattern& pattern)
    {
        const auto lock = engine.chart().lock();
        engine.chart().setPattern(p, pattern);
    }

    void start(Tick at = Tick{0})
    {
        context.locate(at);
        context.start();
        engine.start(at);
        next = at;
    }
    // Plays up to `end` in blocks of `block` ticks, as the audio clock does.
    void playTo(Tick end, std::int32_t block = 120)
    {
        while (next <= end) {
            const Tick to = std::min(next + Tick{block - 1}, end);
            engine.renderRange(next, to, context);
            context.advanceToTick(to, true);
            next = to + Tick{1};
        }
    }
    std::vector<SentAt> notesOn() const
    {
        std::vector<SentAt> out;
        for (const SentAt& s : sink.sent)
            if (s.message.isNoteOn())
                out.push_back(s);
        return out;
    }

    ScriptedPrompter prompter;
    TempoMap map;
    CaptureSink sink;
    VstiContext context;
    SongEngine engine;
    Tick next{0};
};

} // namespace ptx::test
