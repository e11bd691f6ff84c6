/*
 * Chooses a shape of a chord type and the top pitch it is played at, around a target top note
 * taken from the position knobs. effectiveTarget turns an unset target into the floor and never
 * lets it under upperVoiceLowest. candidatesAround finds, over all shapes, the nearest top at or
 * above the target and the nearest below it. selectShape takes one of those by direction, or by
 * distance when direction is 0, falling back so the top stays at least upperVoiceLowest and at
 * most 127.
 */
#include "chords/ShapeSelection.h"

#include "chords/ChordType.h"
#include "chords/VoicingKnobs.h"
#include "knobs/KnobSet.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace ptx {
namespace {

int mod12(int v) noexcept { return ((v % 12) + 12) % 12; }

struct Candidates {
    // Sentinels that any real candidate replaces.
    ShapeChoice above{-1, INT_MAX};
    ShapeChoice below{-1, INT_MIN};
};

// The nearest candidate at or above the target and the nearest below it,
// over every shape; the first shape wins a tie.
Candidates candidatesAround(const ChordType& type, int rootPitchClass, int direction, int target) noexcept
{
    Candidates c;
    const int octaveStart = target - mod12(target);
    for (int s = 0; s < type.shapeCount(); ++s) {
        const auto notes = type.shape(s);
        const int pitchClass = mod12(rootPitchClass + notes.back());
        int above = octaveStart + pitchClass;
        // Above is the target octave's pitch of the shape's top class, raised an octave when under
        // the target, or equal to it while moving: target 62 and class 0 give 72 above and 60
        // below.
        if (above < target || (above == target && direction != 0))
            above += 12;
        int below = above - 12;
        // When the target itself carries the class, a move looks a full octave down, while with
        // direction 0 the target counts as both candidates.
        if (mod12(below) == mod12(target))
            below = direction != 0 ? target - 12 : above;
        if (above < c.above.top)
            c.above = {s, above};
        if (below > c.below.top)
            c.below = {s, below};
    }
    return c;
}

} // namespace

PositionSettings PositionSettings::fromKnobs(const KnobSet& knobs) noexcept
{
    return {knobs.value(knob::kChordPositionNote), knobs.value(knob::kPositionRange),
        knobs.value(knob::kUpperVoiceLowest)};
}

int effectiveTarget(int target, const PositionSettings& settings) noexcept
{
    const int floorTarget = std::max(settings.positionNote, settings.upperVoiceLowest);
    // -1 means no target, which becomes the position note or upperVoiceLowest, whichever is
    // higher.
    if (target == -1)
        target = floorTarget;
    return std::max(target, settings.upperVoiceLowest);
}

ShapeChoice selectShape(const ChordType& type, int rootPitchClass, int direction, int target,
    const PositionSettings& settings) noexcept
{
    if (type.shapeCount() == 0)
        return {};
    const int f = std::max(settings.positionNote, settings.upperVoiceLowest);
    const int t = effectiveTarget(target, settings);
    const Candidates c = candidatesAround(type, rootPitchClass, direction, t);

    // The preference h: < 0 the candidate below, > 0 (or the fallback) the one above.
    int h = direction;
    bool fallback = false;
    if (direction == 0) {
        const int toBelow = t - c.below.top;
        const int toAbove = c.above.top - t;
        // Inside the position window and not equidistant, the nearer side wins; otherwise h is f
        // minus t, positive when the target lies under the floor.
        if (t >= f && t <= settings.positionNote + settings.positionRange && toBelow != toAbove)
            h = toBelow < toAbove ? -1 : 1;
        else
            h = f - t;
        // A tie or a below candidate under the floor falls back to the candidate above.
        fallback = h == 0 || c.below.top < f;
    }
    if (h < 0 && !fallback)
        return c.below.top >= settings.upperVoiceLowest ? c.below : c.above;
    // A top above MIDI note 127 falls back to the candidate below.
    return c.above.top > 127 ? c.below : c.above;
}

} // namespace ptx
