#include "chords/VoicingRules.h"

#include "chords/ChordType.h"
#include "chords/GripSearch.h"
#include "chords/VoicingKnobs.h"
#include "knobs/KnobSet.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>

// The rules. When the chord's root is known (every chart chord, and the
// keyboard's recognised chords), the voicing is built as a grip on the
// fretboard (GripSearch.h): the strings under the top note are filled with
// chord tones the way a rhythm guitarist holds the chord — the tones that
// name it kept, the root (or slash bass) on the lowest string, as many
// strings as the limits allow, doublings on root and fifth, open strings
// ringing, the hand unstretched. A separate bass takes the grip's lowest
// string. The Knobs of the rules steer that search:
//   406 strings in the voicing (Four, Five, Six) — the voice limit;
//   407 voice leading — among equal grips, the one nearest the previous chord;
//   408 the root on the lowest string above everything else;
//   409 the top of the bass register — a lowest note above it costs;
//   410 the least distance of a separate bass under the voice above it;
//   412 the tritone read as flat 5 or sharp 11 (only without a type);
//   413 no root a semitone under the flat 9; 414/415 no seconds under a pitch;
//   418 the 7th right under a root; 419/420/421 double the 7th, 5th or 3rd.
//
// When no grip exists (no root known, a top note above every fret), the
// standard rules below shape the close voices instead:
//  1. Tritone reading (knob 412, only when no chord type says which it is).
//     Read as a flat 5 the tritone replaces the fifth: a natural 5th sounding
//     with it is removed, since the two a semitone apart on neighbouring
//     strings blur each other. Read as a sharp 11 it is a tension on top of a
//     complete chord: the fifth stays and the #11 is never dropped into the
//     lower voices, where it would sound like a wrong bass note.
//  2. Flat 9 apart from the root (knob 413). A root a semitone under the b9
//     is a four-fret backward stretch on neighbouring strings and the rub
//     hides the b9 that names the chord; the root moves down an octave, or
//     leaves when it cannot (the bass or the listener supplies it).
//  3. String fit. A hand holds one note per string, and only the strings
//     whose open note lies under the top note can sound below it; the player
//     may also want only four or five strings (knob 406). Surplus voices go,
//     least needed first: doubled notes, the natural 5th, the root, the
//     colour tones, an altered 5th, and last the 3rd, 7th and sus 4 that
//     make the chord what it is. Inner voices go before the lowest, which
//     keeps the voicing's width.
//  4. Shape. A melody note standing more than a tritone above the chord (or
//     exactly a tritone when the chord repeats it an octave lower) is a tune
//     over a grip: the grip is shaped without it. Three voices inside four
//     semitones cannot lie on three neighbouring strings (it needs a six-fret
//     stretch), so the middle one of such a cluster drops an octave.
//  5. Closed 7th (knob 418): a 7th placed a second under the root.
//  6. Doubling the 7th, 5th or 3rd (knobs 419, 420, 421) on free strings
//     under the chord, while the voices stay free of clusters.
//  7. Root added (knob 408) under a voicing that lost it, with no bass to
//     carry it.
//  8. Low intervals (knob 414 below the pitch of knob 415): the lower note
//     of a second goes.
//  9. Bass adjustment (knobs 409 and 410): the separate bass rises above the
//     floor, drops from above the register, and stands knob 410 semitones
//     under the chord; chord voices at or under the bass go.
//
// Every rule works on a bounded number of voices; each loop either removes a
// voice, moves one pitch by an octave in one direction within 0..127, or
// steps through the stack once, so every rule ends.

namespace ptx {
namespace {

int mod12(int v) noexcept { return ((v % 12) + 12) % 12; }

// Chord degrees read from the interval alone (the tritone is decided apart).
constexpr std::array<int, 12> kIntervalDegrees = {1, 9, 9, 3, 3, 11, 0, 5, 13, 13, 7, 7};
constexpr int kTritone = 6;
constexpr int kPerfectFifth = 7;

// Removal ranks of rule 3: lower goes first.
enum Rank { kDoubled = 0, kNaturalFifth, kRoot, kColour, kAlteredFifth, kEssential };

struct Rules {
    const VoicingRuleInput& in;
    int& bass;
    int top;

    int knob(int index) const noexcept { return in.knobs.value(index); }
    int bassVoices() const noexcept { return bass >= 0 ? 1 : 0; }
    int lowestAllowed(int chordVoices) const noexcept
    {
        return in.range.lowestAllowed(top, chordVoices + bassVoices());
    }
    bool hasRoot() const noexcept { return in.rootPitchClass >= 0; }
    int interval(int pitch) const noexcept { return mod12(pitch - in.rootPitchClass); }
    int degree(int pitch) const noexcept
    {
        return chordDegree(pitch, in.rootPitchClass, in.type, knob(knob::kTritoneReading));
    }
    bool roomForOneMore(const VoiceStack& s) const noexcept
    {
        const int after = s.size() + 1 + bassVoices();
        return after <= in.range.voiceLimit(top, after);
    }
};

bool hasCluster(const VoiceStack& s) noexcept
{
    for (int i = 0; i + 2 < s.size(); ++i)
        if (s[i].pitch - s[i + 1].pitch <= 2 && s[i + 1].pitch - s[i + 2].pitch <= 2)
            return true;
    return false;
}

// Whether a changed stack still meets what the shape promised: within range,
// above the bass, and free of clusters.
bool stillPlayable(const VoiceStack& s, const Rules& r) noexcept
{
    const int lowE = r.lowestAllowed(s.size());
    if (s.lowest() < lowE || (r.bass >= 0 && s.lowest() <= r.bass))
        return false;
    return !hasCluster(s);
}

// Adds a voice if the result stays playable; false (nothing changes) otherwise.
bool tryAdd(VoiceStack& s, int pitch, const Rules& r) noexcept
{
    if (pitch >= r.top || !s.insert({pitch}))
        return false;
    if (stillPlayable(s, r))
        return true;
    s.removeAt(s.find(pitch));
    return false;
}

// Moves voice i if the result stays playable; false (nothing changes) otherwise.
bool tryMove(VoiceStack& s, int i, int pitch, const Rules& r) noexcept
{
    if (i == 0 || pitch >= r.top)
        return false;
    const int from = s[i].pitch;
    if (!s.move(i, pitch))
        return false;
    if (stillPlayable(s, r))
        return true;
    s.move(s.find(pitch), from);
    return false;
}

// ---- 1. tritone reading -------------------------------------------------

void readTritone(VoiceStack& s, const Rules& r) noexcept
{
    if (!r.hasRoot())
        return;
    bool flatFive = false;
    for (int i = 0; i < s.size(); ++i) {
        if (r.interval(s[i].pitch) != kTritone)
            continue;
        const int d = r.degree(s[i].pitch);
        s[i].keepHigh = s[i].keepHigh || d == 11;
        flatFive = flatFive || d == 5;
    }
    if (!flatFive)
        return;
    for (int i = s.size() - 1; i > 0; --i)
        if (r.interval(s[i].pitch) == kPerfectFifth && r.degree(s[i].pitch) == 5)
            s.removeAt(i);
}

// ---- 2. flat 9 apart from the root ---------------------------------------

void separateFlatNine(VoiceStack& s, const Rules& r) noexcept
{
    if (!r.knob(knob::kFlatNineApart) || !r.hasRoot())
        return;
    for (int i = 0; i + 1 < s.size(); ++i) {
        const int under = i + 1;
        if (r.interval(s[i].pitch) != 1 || s[i].pitch - s[under].pitch != 1)
            continue;
        const int lowered = s[under].pitch - 12;
        const bool moved = lowered >= r.lowestAllowed(s.size()) && (r.bass < 0 || lowered > r.bass)
            && s.move(under, lowered);
        if (!moved && s.size() > 1)
            s.removeAt(under);
    }
}

// ---- 3. string fit -------------------------------------------------------

int removalRank(const VoiceStack& s, int i, const Rules& r) noexcept
{
    const int pitch = s[i].pitch;
    for (int k = 0; k < i; ++k)
        if (mod12(s[k].pitch - pitch) == 0)
            return kDoubled;
    if (!r.hasRoot())
        return kColour;
    switch (r.degree(pitch)) {
    case 1:
        return kRoot;
    case 5:
        return r.interval(pitch) == kPerfectFifth ? kNaturalFifth : kAlteredFifth;
    case 3:
    case 4:
    case 7:
        return kEssential;
    case 0:
        return kDoubled; // foreign to the type: first to go
    default:
        return kColour;
    }
}

// The voice to give up: the lowest rank; inner voices before the lowest one,
// the lower of two inner voices first. Never the top.
int voiceToRemove(const VoiceStack& s, const Rules& r) noexcept
{
    int best = -1;
    int bestKey = INT_MAX;
    const int last = s.size() - 1;
    for (int i = 1; i < s.size(); ++i) {
        const int key = removalRank(s, i, r) * 2 * VoiceStack::kCapacity + (i == last ? VoiceStack::kCapacity : 0)
            + (VoiceStack::kCapacity - i);
        if (key < bestKey) {
            bestKey = key;
            best = i;
        }
    }
    return best;
}

void fitStrings(VoiceStack& s, const Rules& r) noexcept
{
    while (s.size() > 1) {
        const int voices = s.size() + r.bassVoices();
        if (voices <= r.in.range.voiceLimit(r.top, voices))
            return;
        s.removeAt(voiceToRemove(s, r));
    }
}

// ---- 4. standard shape --------------------------------------------------

// A melody note far above the grip: more than a tritone over the second
// voice, or a tritone when the third or fourth voice repeats it an octave down.
bool topStandsApart(const VoiceStack& s) noexcept
{
    if (s.size() <= 3)
        return false;
    const int gap = s[0].pitch - s[1].pitch;
    const bool octaveBelow = s[2].pitch == s[0].pitch - 12 || (s.size() > 3 && s[3].pitch == s[0].pitch - 12);
    return gap > kTritone || (gap == kTritone && octaveBelow);
}

void breakClusters(VoiceStack& s, const Rules& r) noexcept
{
    // Each pass drops one middle voice by an octave; pitches only go down and
    // stay in range, and there are at most as many passes as voices.
    for (int pass = 0; pass < VoiceStack::kCapacity; ++pass) {
        bool changed = false;
        for (int i = 0; i + 2 < s.size() && !changed; ++i) {
            if (s[i].pitch - s[i + 1].pitch > 2 || s[i + 1].pitch - s[i + 2].pitch > 2 || s[i + 1].keepHigh)
                continue;
            const int lowered = s[i + 1].pitch - 12;
            changed = lowered >= r.lowestAllowed(s.size()) && (r.bass < 0 || lowered > r.bass)
                && s.move(i + 1, lowered);
        }
        if (!changed)
            return;
    }
}

void standardShape(VoiceStack& s, const Rules& r) noexcept
{
    if (!topStandsApart(s)) {
        breakClusters(s, r);
        return;
    }
    const StackVoice melody = s.removeAt(0);
    const bool keptHigh = s[0].keepHigh;
    s[0].keepHigh = true; // the grip's own top stays where it is
    breakClusters(s, r);
    s[0].keepHigh = keptHigh;
    s.insert(melody);
}

// ---- 5. closed 7th -------------------------------------------------------

void closeSeventh(VoiceStack& s, const Rules& r) noexcept
{
    if (!r.knob(knob::kCloseSeventh) || !r.hasRoot())
        return;
    for (int i = 1; i < s.size(); ++i) {
        if (r.degree(s[i].pitch) != 7)
            continue;
        const int under = 12 - r.interval(s[i].pitch); // the 7th's distance under the root
        if (s.contains(s[i].pitch + under))
            continue; // already closed
        int target = -1;
        for (int k = 0; k < s.size(); ++k) {
            const int closed = s[k].pitch - under;
            const bool nearer = target < 0 || std::abs(closed - s[i].pitch) < std::abs(target - s[i].pitch);
            if (r.interval(s[k].pitch) == 0 && nearer)
                target = closed;
        }
        if (target >= 0 && target != s[i].pitch)
            tryMove(s, i, target, r);
        return; // one 7th per chord
    }
}

// ---- 6. doubling ---------------------------------------------------------

void doubleDegree(VoiceStack& s, int degree, const Rules& r) noexcept
{
    int source = -1;
    for (int i = 0; i < s.size() && source < 0; ++i)
        if (r.degree(s[i].pitch) == degree)
            source = i;
    if (source < 0)
        return;
    for (int pitch = s[source].pitch - 12; pitch >= r.lowestAllowed(s.size() + 1); pitch -= 12)
        if (tryAdd(s, pitch, r))
            return;
}

void doubleDegrees(VoiceStack& s, const Rules& r) noexcept
{
    if (!r.hasRoot())
        return;
    constexpr std::array<std::array<int, 2>, 3> kDoublings = {{
        {knob::kDoubleSeventh, 7}, {knob::kDoubleFifth, 5}, {knob::kDoubleThird, 3}}};
    for (const auto& [knobIndex, degree] : kDoublings)
        if (r.knob(knobIndex) && r.roomForOneMore(s))
            doubleDegree(s, degree, r);
}

// ---- 7. root added -------------------------------------------------------

void addRoot(VoiceStack& s, const Rules& r) noexcept
{
    if (!r.knob(knob::kAddRoot) || !r.hasRoot() || r.bass >= 0 || !r.roomForOneMore(s))
        return;
    for (int i = 0; i < s.size(); ++i)
        if (r.interval(s[i].pitch) == 0)
            return;
    const int lowest = s.lowest();
    const int start = lowest - 1 - mod12(lowest - 1 - r.in.rootPitchClass);
    for (int pitch = start; pitch >= r.lowestAllowed(s.size() + 1); pitch -= 12)
        if (tryAdd(s, pitch, r))
            return;
}

// ---- 8. low intervals ----------------------------------------------------

void thinLowIntervals(VoiceStack& s, const Rules& r) noexcept
{
    if (!r.knob(knob::kLowIntervalLimit))
        return;
    const int limit = r.knob(knob::kLowIntervalPitch);
    constexpr int kLeastLowInterval = 3; // a minor third
    // From the bottom up; a removal brings the next voice down into the pair
    // just checked, so that pair is looked at again. Each step removes a voice
    // or moves up one pair.
    int i = s.size() - 2;
    while (i >= 0) {
        if (s[i].pitch < limit && s[i].pitch - s[i + 1].pitch < kLeastLowInterval)
            s.removeAt(i + 1);
        else
            --i;
        i = std::min(i, s.size() - 2);
    }
}

// ---- 9. bass adjustment --------------------------------------------------

void adjustBass(VoiceStack& s, Rules& r) noexcept
{
    if (r.bass < 0)
        return;
    const int lowest = r.in.range.bassLowest(r.top);
    while (r.bass < lowest)
        r.bass += 12;
    while (r.bass > r.knob(knob::kBassRegisterTop) && r.bass - 12 >= lowest)
        r.bass -= 12;
    const int gap = r.knob(knob::kBassGap);
    if (s.lowest() - r.bass < gap && r.bass - 12 >= lowest)
        r.bass -= 12;
    while (s.size() > 1 && s.lowest() <= r.bass)
        s.removeAt(s.size() - 1); // nothing sounds under the bass string
    if (s.size() > 1 && s.lowest() - r.bass < gap && mod12(s.lowest() - r.bass) == 0)
        s.removeAt(s.size() - 1);
}

// ---- the grip ------------------------------------------------------------

ChordTones tonesFor(const VoiceStack& s, int bass, const VoicingRuleInput& in) noexcept
{
    if (in.type)
        return ChordTones::of(*in.type, in.rootPitchClass);
    std::uint16_t classes = 0;
    for (int i = 0; i < s.size(); ++i)
        classes |= std::uint16_t(1u << mod12(s[i].pitch));
    if (bass >= 0)
        classes |= std::uint16_t(1u << mod12(bass));
    const bool sharpEleven = in.knobs.value(knob::kTritoneReading) == knob::kReadSharpEleven;
    return ChordTones::fromClasses(classes, in.rootPitchClass, sharpEleven);
}

GripPreferences preferencesFrom(const KnobSet& knobs) noexcept
{
    GripPreferences p;
    p.doubleSeventh = knobs.value(knob::kDoubleSeventh) != 0;
    p.doubleFifth = knobs.value(knob::kDoubleFifth) != 0;
    p.doubleThird = knobs.value(knob::kDoubleThird) != 0;
    p.closeSeventh = knobs.value(knob::kCloseSeventh) != 0;
    p.rootAlways = knobs.value(knob::kAddRoot) != 0;
    p.flatNineApart = knobs.value(knob::kFlatNineApart) != 0;
    p.secondsBelow = knobs.value(knob::kLowIntervalLimit) ? knobs.value(knob::kLowIntervalPitch) : -1;
    p.bassRegisterTop = knobs.value(knob::kBassRegisterTop);
    p.bassGap = knobs.value(knob::kBassGap);
    p.spanTest = knobs.value(knob::kSpanTest) != 0;
    p.voiceLeading = knobs.value(knob::kAdvancedVoicing) != 0;
    return p;
}

// The voices as a grip on the fretboard; false (nothing changes) when the
// root is unknown or no grip holds the top note.
bool voiceAsGrip(VoiceStack& s, int& bass, const VoicingRuleInput& in) noexcept
{
    if (in.rootPitchClass < 0 || (in.type && in.type->toneCount() < 2))
        return false; // no root to build on, or the root alone (the bass-only chord)
    GripRequest request;
    request.top = s.top();
    request.tones = tonesFor(s, bass, in);
    if (!request.tones.isTone(request.top))
        return false; // a melody note foreign to the chord: no grip is built under it
    request.bassClass = bass >= 0 ? mod12(bass) : -1;
    request.mostVoices = in.range.stringCount;
    request.range = in.range;
    request.prefs = preferencesFrom(in.knobs);
    request.previous = in.previous;
    Grip grip = findGrip(request);
    if (bass >= 0 && in.bassMayGo && (grip.empty() || grip.missing > 0)) {
        // A bass split off a wide shape costs a string; when the grip needs
        // it for the tones that name the chord, the bass goes.
        GripRequest without = request;
        without.bassClass = -1;
        const Grip free = findGrip(without);
        if (!free.empty() && (grip.empty() || free.missing < grip.missing)) {
            grip = free;
            bass = -1;
        }
    }
    if (grip.empty())
        return false;

    VoiceStack placed;
    const int chordVoices = grip.count - (bass >= 0 ? 1 : 0);
    for (int i = 0; i < chordVoices; ++i) {
        const FrettedNote& note = grip.notes[std::size_t(i)];
        const int from = s.find(note.pitch);
        StackVoice voice{note.pitch, from >= 0 ? s[from].source : -1, i == 0, note.string};
        placed.insert(voice);
    }
    if (bass >= 0)
        bass = grip.notes[std::size_t(grip.count - 1)].pitch;
    s = placed;
    return true;
}

} // namespace

int chordDegree(int pitch, int rootPitchClass, const ChordType* type, int tritoneReading) noexcept
{
    if (rootPitchClass < 0)
        return 0;
    const int interval = mod12(pitch - rootPitchClass);
    if (type) {
        for (int i = 0; i < type->toneCount(); ++i)
            if (mod12(type->tones[std::size_t(i)] - ChordType::kToneRoot) == interval)
                return type->degrees[std::size_t(i)];
        return 0;
    }
    if (interval == kTritone)
        return tritoneReading == knob::kReadSharpEleven ? 11 : 5;
    return kIntervalDegrees[std::size_t(interval)];
}

void applyVoicingRules(VoiceStack& voices, int& bass, const VoicingRuleInput& input) noexcept
{
    if (voices.empty())
        return;
    if (voiceAsGrip(voices, bass, input))
        return;
    Rules rules{input, bass, voices.top()};
    voices[0].keepHigh = true;

    readTritone(voices, rules);
    separateFlatNine(voices, rules);
    fitStrings(voices, rules);
    standardShape(voices, rules);
    closeSeventh(voices, rules);
    doubleDegrees(voices, rules);
    addRoot(voices, rules);
    thinLowIntervals(voices, rules);
    adjustBass(voices, rules);
}

} // namespace ptx
