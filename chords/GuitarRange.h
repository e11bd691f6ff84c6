#pragma once
// GuitarRange: where a voicing may lie under the instance's settings — the
// lowest allowed top note, the bass floor, the lowest note a voicing of n
// voices may reach, how many strings sound under a top note, and how many
// voices the player wants at most. Read from the KnobSet once per voicing
// request (at the moment of use) and passed to the steps of that request, so
// all of them agree even if a Knob changes meanwhile. Every function is [any].

namespace ptx {

class KnobSet;

// The least span (top − lowest) of 3, 4, 5 or 6 voices on adjacent strings;
// 0 for fewer voices, the six-voice span for more.
int minimumSpan(int voices) noexcept;

struct GuitarRange {
    int upperVoiceLowest = 64; // the lowest allowed top note
    int bassFloor = 40;        // min(upper voice lowest − 12, bass voice lowest)
    int range = 127;           // widest distance from the top note down
    int stringCount = 6;       // strings the player wants to use: 4, 5 or 6

    static GuitarRange fromKnobs(const KnobSet& knobs) noexcept;

    // The lowest note a voicing of `voices` voices under `top` may use: the
    // bass floor, raised to top − range, but never so far that the voices
    // could not reach their minimum span.
    int lowestAllowed(int top, int voices) const noexcept;
    // The lowest note of a separate bass under `top`: the bass floor, raised
    // to top − range.
    int bassLowest(int top) const noexcept;
    // The strings whose open pitch could sound under `top`, on a guitar whose
    // low E is lowestAllowed(top, voices): 2 to 6.
    int stringsBelow(int top, int voices) const noexcept;
    // The most voices (separate bass included) a voicing under `top` may have.
    int voiceLimit(int top, int voices) const noexcept;
};

} // namespace ptx
