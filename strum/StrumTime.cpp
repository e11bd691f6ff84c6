#include "strum/StrumTime.h"

#include "knobs/KnobSet.h"
#include "strum/StrumKnobs.h"

#include <algorithm>

namespace ptx {

namespace {

constexpr int kFullPressure = 127;

int baseTime(const KnobSet& k, const StrumTimeInput& in) noexcept
{
    if (in.audition)
        return k.value(knob::kChordAuditionArpeggioMs);
    const int normal = k.value(knob::kNormalStrumMs);
    if (in.pressure == kFullPressure && k.value(knob::kSlowStrumOn) != 0) {
        // The pressure ramp from the start value up to full pressure; at full
        // pressure it is the slow speed. A start value of 127 leaves no ramp
        // (and nothing to divide by): the slow speed holds.
        const int start = k.value(knob::kPressureSlowStart);
        const int slow = k.value(knob::kSlowStrumMs);
        if (start >= kFullPressure)
            return slow;
        return (slow - normal) * (in.pressure - start) / (kFullPressure - start) + normal;
    }
    return k.value(knob::kNormalStrumOn) != 0 ? normal : 0;
}

// Six voices take the whole time, three take knob 125 percent of it, in
// between on a straight line; two voices take knob 126 percent.
int scaleByVoices(const KnobSet& k, int m, int voices) noexcept
{
    if (voices > 2) {
        const int atThree = k.value(knob::kThreeVoicePercent);
        return m * ((100 - atThree) * (voices - 3) / 3 + atThree) / 100;
    }
    if (voices == 2)
        return m * k.value(knob::kTwoVoicePercent) / 100;
    return m;
}

// Harder strokes are faster: at the input velocity level the time is
// unchanged, at 127 it is knob 33 percent, in between on a straight line.
int scaleByVelocity(const KnobSet& k, int m, int velocity) noexcept
{
    const int level = k.value(knob::kInputVelocityLevel);
    const int atFull = k.value(knob::kVelocityFunctionPercent);
    const int v = std::clamp(std::max(velocity, level), 1, 127);
    const int percent = level >= 127 ? atFull : (v - level) * (atFull - 100) / (127 - level) + 100;
    return m * percent / 100;
}

} // namespace

int strumTime(const KnobSet& k, const StrumTimeInput& in) noexcept
{
    int m = baseTime(k, in);
    m = scaleByVoices(k, m, in.voices);
    if (in.muted && k.value(knob::kMutedStrumOn) != 0)
        m = m * k.value(knob::kMutedStrumPercent) / 100;
    if (in.top && k.value(knob::kTopStrumOn) != 0)
        m = m * k.value(knob::kTopStrumPercent) / 100;
    if (k.value(knob::kVelocityFunctionOn) != 0 && in.velocity != 0 && in.pressure == 0)
        m = scaleByVelocity(k, m, in.velocity);
    if (in.fast && k.value(knob::kFastStrumOn) != 0)
        m = m * k.value(knob::kFastStrumPercent) / 100;
    return std::max(m, 0);
}

} // namespace ptx
