#include "chords/VoicingRules.h"

#include "chords/ChordType.h"
#include "chords/Fretboard.h"
#include "chords/VoicingKnobs.h"
#include "knobs/KnobSet.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>

// The rules, in the order they run, and the guitar reasoning behind each.
//
// Before the shape is chosen:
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
//
// The shape:
//  4a. With knob 407 (advanced voice leading): close voices are spread the
//     way guitarists spread them — drop 2, drop 3, drop 2 and 4 and their
//     relatives, each moving inner voices an octave down. Every candidate
//     must lie on adjacent strings under one hand (Fretboard); among those
//     that do, the one whose voices move least from the previous voicing
//     wins, each dropped voice counting as a small cost, so with no
//     previous voicing the closest playable form is kept. Above the frets,
//     where the hand model says nothing, a candidate need only be as wide as
//     its voices need on adjacent strings, without clusters. When nothing
//     fits, the rules decline and the standard ones run.
//  4b. Standard rules. A melody note standing more than a tritone above the
//     chord (or exactly a tritone when the chord repeats it an octave lower)
//     is a tune over a grip: the grip is shaped without it. Three voices
//     inside four semitones cannot lie on three neighbouring strings (it
//     needs a six-fret stretch), so the middle one of such a cluster drops an
//     octave.
//
// After the shape:
//  5. Closed 7th (knob 418). A 7th placed a second under the root (the rub
//     of the jazz grip) keeps the hand compact and makes the 7th speak; off
//     by default, since strummed pop chords sound smoother with the 7th
//     above the root.
//  6. Doubling the 7th, 5th or 3rd (knobs 419, 420, 421). A strummed guitar
//     sounds fuller on more strings: free strings under the chord are filled
//     with an octave copy of these tones, while the hand can still hold it.
//     The 5th is the neutral choice; a doubled 3rd or 7th colours the chord,
//     so each is a switch of its own.
//  7. Root added (knob 408). Spread and thinned voicings may lose the root;
//     with no bass to carry it, the chord then names another harmony. The
//     root is added under the lowest voice when a string is free for it.
//  8. Low intervals (knob 414 below the pitch of knob 415). Seconds on the
//     wound strings sound like mud rather than harmony; the lower note of
//     such a pair goes.
//  9. Bass adjustment (knobs 409 and 410). The separate bass belongs on the
//     low strings, but no lower than the low E sounds (the bass floor): a
//     bass split off a shape under it rises by octaves. One higher than knob
//     409 drops by octaves while it stays in range, and one closer than knob
//     410 semitones under the chord's lowest voice drops an octave to stand
//     apart (0 or less asks for no distance). Nothing sounds under the bass
//     string, so chord voices left at or under the bass go, and a lowest
//     voice still too close that merely doubles the bass goes too.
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

// What a dropped voice costs against the movement (in semitones) from the
// previous voicing: enough that a closer form wins when movement is equal.
constexpr int kDropCost = 3;

// Ways of spreading n close voices: the voices (counted from the top, which
// never moves) that drop an octave, in order of preference.
struct DropPattern {
    int voices;
    std::array<std::int8_t, 3> drops; // zero-terminated
};

// clang-format off
constexpr DropPattern kDropPatterns[] = {
    {2, {}},
    {3, {}}, {3, {1}}, {3, {2}},
    {4, {}}, {4, {1}}, {4, {2}}, {4, {1, 3}}, {4, {1, 2}}, {4, {3}}, {4, {2, 3}},
    {5, {}}, {5, {1}}, {5, {2}}, {5, {1, 3}}, {5, {2, 4}}, {5, {1, 2}}, {5, {3}}, {5, {1, 4}}, {5, {2, 3}},
    {6, {}}, {6, {1}}, {6, {2}}, {6, {1, 3}}, {6, {2, 4}}, {6, {1, 4}}, {6, {3}}, {6, {1, 3, 5}},
};
// clang-format on

// Removal ranks of rule 3: lower goes first.
enum Rank { kDoubled = 0, kNaturalFifth, kRoot, kColour, kAlteredFifth, kEssential };

struct Rules {
    const VoicingRuleInput& in;
    int& bass;
    int top;
    bool onFretboard = false; // the shape was chosen on the fretboard: later rules keep it holdable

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

bool holdable(const VoiceStack& s, int lowE) noexcept
{
    std::array<int, VoiceStack::kCapacity> pitches{};
    return Fretboard{lowE}.canHold(s.pitches(pitches));
}

// Whether a changed stack still meets what the shape promised: within range,
// above the bass, and holdable (fretboard shapes) or free of clusters.
bool stillPlayable(const VoiceStack& s, const Rules& r) noexcept
{
    const int lowE = r.lowestAllowed(s.size());
    if (s.lowest() < lowE || (r.bass >= 0 && s.lowest() <= r.bass))
        return false;
    return r.onFretboard ? holdable(s, lowE) : !hasCluster(s);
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

// ---- 4a. spreading on the fretboard --------------------------------------

int movementFrom(const VoiceStack& s, std::span<const std::int16_t> previous) noexcept
{
    if (previous.empty())
        return 0;
    int total = 0;
    for (int i = 0; i < s.size(); ++i) {
        int nearest = INT_MAX;
        for (std::int16_t p : previous)
            nearest = std::min(nearest, std::abs(s[i].pitch - p));
        total += nearest;
    }
    return total;
}

// The stack with the pattern's voices an octave down; false when the pattern
// would drop a voice that must stay high or make two voices meet.
bool dropped(const VoiceStack& s, const DropPattern& pattern, VoiceStack& out) noexcept
{
    out = VoiceStack{};
    for (int i = 0; i < s.size(); ++i) {
        StackVoice voice = s[i];
        const bool drop = i > 0 && std::find(pattern.drops.begin(), pattern.drops.end(), i) != pattern.drops.end();
        if (drop && voice.keepHigh)
            return false;
        voice.pitch -= drop ? 12 : 0;
        if (!out.insert(voice))
            return false;
    }
    return true;
}

int dropCount(const DropPattern& pattern) noexcept
{
    return int(std::count_if(pattern.drops.begin(), pattern.drops.end(), [](std::int8_t d) { return d != 0; }));
}

// Whether a spread candidate will do: in range, above the bass, and held by
// one hand (onBoard) or at least as wide as its voices need on adjacent
// strings and free of clusters.
bool spreadFits(const VoiceStack& candidate, const Rules& r, bool onBoard) noexcept
{
    const int lowE = r.lowestAllowed(candidate.size());
    if (candidate.lowest() < lowE || (r.bass >= 0 && candidate.lowest() <= r.bass))
        return false;
    if (onBoard)
        return holdable(candidate, lowE);
    return candidate.span() >= minimumSpan(candidate.size()) && !hasCluster(candidate);
}

bool spread(VoiceStack& s, Rules& r, bool onBoard) noexcept
{
    VoiceStack best;
    int bestScore = INT_MAX;
    VoiceStack candidate;
    for (const DropPattern& pattern : kDropPatterns) {
        if (pattern.voices != s.size() || !dropped(s, pattern, candidate) || !spreadFits(candidate, r, onBoard))
            continue;
        const int score = kDropCost * dropCount(pattern) + movementFrom(candidate, r.in.previous);
        if (score < bestScore) {
            bestScore = score;
            best = candidate;
        }
    }
    if (bestScore == INT_MAX)
        return false;
    s = best;
    r.onFretboard = onBoard;
    return true;
}

// Spread on the fretboard; above the frets (where no hand model helps) at
// least to the widths the string spacing needs.
bool spreadByVoiceLeading(VoiceStack& s, Rules& r) noexcept
{
    return spread(s, r, true) || spread(s, r, false);
}

// ---- 4b. standard rules --------------------------------------------------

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
    Rules rules{input, bass, voices.top()};
    voices[0].keepHigh = true;

    readTritone(voices, rules);
    separateFlatNine(voices, rules);
    fitStrings(voices, rules);

    const VoiceStack close = voices;
    if (!rules.knob(knob::kAdvancedVoicing) || !spreadByVoiceLeading(voices, rules)) {
        voices = close;
        standardShape(voices, rules);
    }

    closeSeventh(voices, rules);
    doubleDegrees(voices, rules);
    addRoot(voices, rules);
    thinLowIntervals(voices, rules);
    adjustBass(voices, rules);
}

} // namespace ptx
