#include "song/OfflineRenderer.h"

#include "platform/MulDiv.h"
#include "realtime/ConductorClock.h"
#include "realtime/OfflineContext.h"
#include "realtime/PendingEvents.h"
#include "song/Player.h"
#include "realtime/RtSource.h"
#include "song/ChartGrid.h"
#include "song/ChordCursor.h"
#include "song/PatternTrackRenderer.h"
#include "song/SongEngine.h"
#include "strum/StrumVoicing.h"
#include "knobs/KnobIndex.h"

#include <algorithm>
#include <limits>

namespace ptx {

namespace {

constexpr int kTranspose = knobIndex("CBkp");
constexpr int kVelocityOffset = knobIndex("CBvp");
constexpr int kTimeShift = knobIndex("CBtp");

constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

// The render's source: always playing; display events go nowhere.
class RenderSource final : public RtSource {
public:
    bool playing() const noexcept override { return true; }
    void displayEvent(std::uint32_t) noexcept override {}
};

// Room for the note track: every stroke of the song with every string
// started and ended, at four bytes a message. Pages never written cost no
// memory, so the bound may be generous; it only spares the regrowth.
std::size_t noteTrackBound(const SongEngine& engine, std::int32_t end)
{
    constexpr std::size_t kBytesPerStroke = (StrumVoicing::kMaxVoices + 1) * 2 * 4;
    auto strokes = [](const Pattern& p, std::int64_t length) {
        const std::int64_t loop = std::max(p.data.songLength(), 1);
        return std::size_t(p.data.events.size()) * std::size_t((length + loop - 1) / loop);
    };
    std::size_t total = 0;
    if (engine.singlePattern()) {
        total = strokes(engine.currentPattern(), end);
    } else {
        for (const PatternEntry& e : engine.chart().patterns())
            total += strokes(e.pattern, e.pattern.length >= 1 ? e.pattern.length : e.pattern.data.songLength());
    }
    // Past this the track grows as it goes rather than claim a fortune up front.
    constexpr std::size_t kMostReserved = std::size_t{64} << 20;
    return std::min(total, kMostReserved / kBytesPerStroke) * kBytesPerStroke;
}

// One render: the stepping context's moves, made only where they matter.
class Run {
public:
    Run(SongEngine& engine, const OfflineRenderSettings& settings)
        : engine_(engine)
        , clock_(kSongTicksPerQuarter, settings.microsPerQuarter)
        , context_(clock_, kSongTicksPerQuarter)
        , player_(engine.knobs())
        , chords_(engine.chart(), engine.knobs())
        , playbackStart_(settings.playbackStart)
    {
        if (!context_.open(source_, player_))
            throw std::bad_alloc();
        player_.attach(&context_);
        const KnobSet& knobs = engine.knobs();
        context_.setTranspose(std::int8_t(knobs.value(kTranspose)));
        context_.setVelocityOffset(std::int8_t(knobs.value(kVelocityOffset)));
        context_.setTimeShift(knobs.value(kTimeShift));
        context_.start();
    }

    ~Run()
    {
        player_.attach(nullptr);
        context_.close();
    }

    OfflineRender play(const std::function<void(std::int32_t, std::int32_t)>& progress)
    {
        const std::int32_t end = engine_.songEndTick();
        context_.reserve(noteTrackBound(engine_, end));
        if (playbackStart_) {
            player_.playbackStarted();
            follow(); // at (0, 0), before anything is delivered
        }
        if (end > 0)
            playTrack(end, progress);
        context_.stop(); // every string still sounding ends here
        OfflineRender result;
        result.notes = std::move(context_.track());
        result.endTick = end;
        result.refused = context_.refused() + pending_.dropped();
        return result;
    }

private:
    void playTrack(std::int32_t end, const std::function<void(std::int32_t, std::int32_t)>& progress)
    {
        const Tick offset = context_.timeShift();
        ChartTrackCursor track(engine_.chart(), kSongTicksPerQuarter, offset);
        // A negative time shift moves the first strokes before tick 0: start
        // there so they land on 0 instead of being lost.
        Tick from{std::min(0, offset.value)};
        const Tick last{end - 1};
        while (from <= last) {
            const Tick to = std::min(from + Tick{kOfflineWindowTicks - 1}, last);
            engine_.renderTrackWindow(pending_, RenderWindow{from, to, offset, kSongTicksPerQuarter}, &track);
            advance(to);
            from = to + Tick{1};
            if (progress)
                progress(std::clamp(from.value, 0, end), end);
        }
        // The song ends where the position first reaches its end: the notes
        // cut there leave, the player follows once more.
        stepTowards(Tick{end});
        deliverDue();
        follow();
    }

    // What a stepping context does on its way to position `target`: a step
    // of 1 ms after the other, the player following after each, until a
    // step reaches the target exactly — or would pass it, and is then taken
    // back to the target at the step before. Only the steps at which
    // following does something are made here.
    void stepTowards(Tick target)
    {
        if (position_ >= target)
            return;
        // The step that reaches the target does not move while the steps
        // before it are made.
        const std::int64_t reach = clock_.firstMillisReaching(target.value, now_ + 1);
        const bool exact = clock_.millisToTick(reach) == target.value;
        const std::int64_t arrival = exact ? reach : reach - 1;
        while (position_ < target) {
            const std::int64_t step = nextStep();
            if (step <= arrival) {
                stepTo(step);
                follow();
                continue;
            }
            moveTo(arrival, target);
        }
    }

    // Everything that happens up to position `limit`, with the events
    // rendered so far.
    void advance(Tick limit)
    {
        for (;;) {
            const Tick first = pending_.firstTick();
            if (first <= limit) {
                stepTowards(first);
                deliverDue();
                continue;
            }
            // No event up to the limit: the steps whose position stays within it.
            const std::int64_t last = clock_.lastMillisWithin(limit.value, now_ + 1);
            const std::int64_t step = nextStep();
            if (step > last)
                return;
            stepTo(step);
            follow();
        }
    }

    // The next millisecond step at which following does something.
    std::int64_t nextStep()
    {
        std::int64_t step = kNever;
        const Millis due = player_.generator().nextDue();
        if (due != kEndOfMillis)
            step = std::max<std::int64_t>(due.value, now_ + 1);
        if (forcedStep_ <= now_)
            forcedStep_ = kNever;
        step = std::min(step, forcedStep_);
        if (!chords_.started() || player_.dispatcher().pendingStrokes() > 0)
            return std::min(step, now_ + 1); // the first follow; a delayed stroke of manual play
        const Tick change = chords_.nextChange();
        if (change != kEndOfTime) {
            if (change != chordChangeAt_) {
                chordChangeAt_ = change;
                chordStep_ = clock_.firstMillisReaching(change.value, 0);
            }
            step = std::min(step, std::max(chordStep_, now_ + 1));
        }
        return step;
    }

    void stepTo(std::int64_t now) { moveTo(now, Tick{saturateTick(clock_.millisToTick(now))}); }

    void moveTo(std::int64_t now, Tick position)
    {
        now_ = now;
        position_ = position;
        context_.moveTo(position_, Millis{std::int32_t(std::clamp<std::int64_t>(now_, 0, INT32_MAX))});
    }

    void track(Tick position)
    {
        if (const ChordEntry* entry = chords_.follow(position, context_)) {
            player_.generator().setVoicing(StrumVoicing::fromGuitarVoicing(entry->chord.voicing));
            player_.generator().moveHand(player_.now()); // the hand leaves the old grip as the chord changes
        }
    }

    // As the song engine's stage: chord tracking, then the player.
    void follow()
    {
        track(position_);
        player_.followPosition(position_);
    }

    void deliverDue()
    {
        while (pending_.firstTick() <= position_) {
            const RtEvent event = pending_.popFront();
            track(event.tick);
            player_.deliver(event, false);
        }
        // Manual play may have left work for the next step (a released key).
        forcedStep_ = now_ + 1;
    }

    SongEngine& engine_;
    ConductorClock clock_;
    RenderSource source_;
    OfflineContext context_;
    Player player_;
    ChordCursor chords_;
    PendingEvents pending_;
    const bool playbackStart_;

    std::int64_t now_ = 0;
    Tick position_{0};
    std::int64_t forcedStep_ = kNever;
    Tick chordChangeAt_ = kEndOfTime;
    std::int64_t chordStep_ = kNever;
};

} // namespace

OfflineRender renderSongOffline(SongEngine& engine, const OfflineRenderSettings& settings,
                                const std::function<void(std::int32_t, std::int32_t)>& progress)
{
    const auto lock = engine.chart().lock();
    Run run(engine, settings);
    return run.play(progress);
}

} // namespace ptx
