#include "chords/GuitarRange.h"

#include "chords/VoicingKnobs.h"
#include "knobs/KnobSet.h"

#include <algorithm>
#include <array>

namespace ptx {
namespace {

// Open strings of a guitar in standard tuning, low E first; a voicing whose
// lowest allowed note is L is judged on a guitar retuned so its low E is L.
constexpr int kLowE = 40;
// The open D, G, B and high E: a top note at or above each brings one more
// string under it (the low E and A always count).
constexpr std::array<int, 4> kOpenStringsFromD = {50, 55, 59, 64};

// Adjacent strings lie a fourth apart (a major third between G and B) and a
// hand reaches about four frets, so n voices on n adjacent strings cannot be
// packed closer than this.
constexpr std::array<int, 7> kMinimumSpans = {0, 0, 0, 5, 9, 13, 16};

} // namespace

int minimumSpan(int voices) noexcept
{
    return kMinimumSpans[std::size_t(std::clamp(voices, 0, 6))];
}

GuitarRange GuitarRange::fromKnobs(const KnobSet& knobs) noexcept
{
    GuitarRange r;
    r.upperVoiceLowest = knobs.value(knob::kUpperVoiceLowest);
    r.bassFloor = std::min(r.upperVoiceLowest - 12, int(knobs.value(knob::kBassVoiceLowest)));
    r.range = knobs.value(knob::kVoicingRange);
    r.stringCount = std::clamp(int(knobs.value(knob::kStringCount)), 1, 3) + 3;
    return r;
}

int GuitarRange::lowestAllowed(int top, int voices) const noexcept
{
    return std::max(bassFloor, top - std::max(range, minimumSpan(voices)));
}

int GuitarRange::bassLowest(int top) const noexcept
{
    return std::max(bassFloor, top - range);
}

int GuitarRange::stringsBelow(int top, int voices) const noexcept
{
    const int shift = lowestAllowed(top, voices) - kLowE;
    int strings = 2;
    for (int open : kOpenStringsFromD)
        if (top >= open + shift)
            ++strings;
    return strings;
}

int GuitarRange::voiceLimit(int top, int voices) const noexcept
{
    return std::min(stringCount, stringsBelow(top, voices));
}

} // namespace ptx
