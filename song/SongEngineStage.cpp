/*
 * Places chord tracking and the hand-over of voicings in front of the Player on the real-time
 * thread. Each delivery or follow first lets the tracker follow the position, but only while
 * tracking is on and a context is attached. Then it moves any published voicing into the strum
 * generator before the player acts. When the tracker reports a change, an auto audition may sound
 * if the pattern track has no stroke at that tick.
 */
#include "song/SongEngineStage.h"

#include "song/Player.h"
#include "realtime/RtContext.h"
#include "song/ChordTracker.h"
#include "song/PendingVoicing.h"
#include "song/SongEngine.h"
#include "strum/StrokeCode.h"
#include "knobs/KnobIndex.h"

namespace ptx {

namespace {
constexpr int kChartAudition = knobIndex("AU__");
constexpr int kAutoAudition = knobIndex("AUau");
} // namespace

SongEngineStage::SongEngineStage(SongEngine& engine, Player& player, ChordTracker& tracker,
                                 PendingVoicing& pending) noexcept
    : engine_(engine)
    , player_(player)
    , tracker_(tracker)
    , pending_(pending)
{
}

void SongEngineStage::attach(RtContext* context) noexcept
{
    context_ = context;
    player_.attach(context);
}

void SongEngineStage::takePendingVoicing() noexcept
{
    StrumVoicing voicing;
    if (pending_.take(voicing)) {
        player_.generator().setVoicing(voicing);
        // The hand is moved only when a new voicing was taken, at the player's current time.
        player_.generator().moveHand(player_.now()); // the hand leaves the old grip as the chord changes
    }
}

void SongEngineStage::deliver(const RtEvent& event, bool muted) noexcept
{
    // A context may deliver at a position it has not followed yet (an event
    // right at the start): the stroke must still find its chord.
    track(event.tick);
    // This runs again after track() so that a voicing published outside tracking still reaches the
    // generator before the stroke plays.
    takePendingVoicing();
    player_.deliver(event, muted);
}

void SongEngineStage::send(MidiMessage message) noexcept
{
    player_.send(message);
}

void SongEngineStage::track(Tick position) noexcept
{
    // autoAudition reads the context's ticks per quarter and time, so it is reached only after
    // context_ has been checked.
    if (tracking() && context_ != nullptr && tracker_.follow(position, *context_)) {
        takePendingVoicing();
        autoAudition(position);
    }
}

void SongEngineStage::followPosition(Tick position) noexcept
{
    track(position);
    // This is called even when track() did nothing, for example while stopped, so a chord set by
    // gotoChordAt still reaches the generator.
    takePendingVoicing();
    player_.followPosition(position);
}

void SongEngineStage::positionJumpedBack(Tick position) noexcept
{
    player_.positionJumpedBack(position);
}

void SongEngineStage::contextStopped() noexcept
{
    player_.contextStopped();
}

void SongEngineStage::autoAudition(Tick position) noexcept
{
    const KnobSet& knobs = engine_.knobs();
    // Three switches must all be on: this stage's own flag (off for the export), the chart
    // audition knob and the auto audition knob.
    if (!autoAudition_.load(std::memory_order_relaxed) || knobs.value(kChartAudition) == 0 || knobs.value(kAutoAudition) == 0)
        return;
    // A busy chart counts as having strokes, so a locked chart gives no audition.
    if (engine_.trackHasStrokesAt(position, context_->ticksPerQuarter()))
        return;
    player_.generator().playStroke(kStrokeChordAudition, kAutoAuditionVelocity, context_->now());
}

} // namespace ptx
