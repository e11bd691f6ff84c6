#include "chords/GripSearch.h"

#include "chords/GuitarVoicing.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace ptx {
namespace {

// The weights of a grip's cost, heaviest first. A lower cost wins; equal
// costs are settled by comesFirst(), so the result depends on the request
// alone.
constexpr int kMissingRequired = 1000;  // a tone that names the chord is missing
constexpr int kWrongBass = 300;         // the root (or slash bass) is not the lowest note
constexpr int kWrongBassRootAlways = 2500;
constexpr int kTooFewVoices = 150;      // per voice under four
constexpr int kVoiceShort = 30;         // per string left silent under the voice limit
constexpr int kFewestVoices = 4;
constexpr int kNoRoot = 25;             // the root sounds nowhere (only when the bass is not it)
constexpr int kNoFifth = 10;            // a natural fifth the chord has is left out
constexpr int kMissingColour = 8;       // a lower extension of a 9th, 11th or 13th chord
// Extra copies of a tone, per copy: the root, then the fifth are the notes a
// guitarist doubles; a doubled third or seventh colours the chord, a doubled
// tension clashes with itself. Knobs 419–421 turn their degree's doubling
// into a small wish.
constexpr int kDoubledRoot = 0;
constexpr int kDoubledFifth = 4;
constexpr int kDoubledThird = 16;
constexpr int kDoubledSeventh = 20;
constexpr int kDoubledTension = 60;
constexpr int kWantedDoubling = -6;
constexpr int kStretchThree = 10;       // stopped frets three apart
constexpr int kStretchFour = 40;        // four apart: the widest reach
constexpr int kFourFingers = 8;
constexpr int kOpenString = -10;        // an open string rings and frees a finger
constexpr int kPositionPerFret = 2;     // rhythm grips lie low on the neck
constexpr int kMutedString = 20;
constexpr int kLowSecond = 40;          // a second down on the wound strings is mud
constexpr int kLowSecondPitch = 55;
constexpr int kLowThird = 15;           // a minor third or less right over a low bass growls
constexpr int kLowThirdPitch = 50;
constexpr int kBassAboveRegisterPerSemitone = 3;
constexpr int kBassTooClose = 15;
constexpr int kRefused = 500;           // what knobs 413 and 414 rule out
constexpr int kClosedSeventh = -25;     // knob 418's wish
constexpr int kMovementPerSemitone = 1; // voice leading from the previous voicing
constexpr int kMovementCap = 4;         // a voice far from every previous one counts no more than this

int mod12(int v) noexcept { return ((v % 12) + 12) % 12; }

// Set bits of a 12-bit interval mask.
constexpr std::array<std::uint8_t, 64> kBits6 = [] {
    std::array<std::uint8_t, 64> t{};
    for (int i = 0; i < 64; ++i)
        t[std::size_t(i)] = std::uint8_t((i & 1) + ((i >> 1) & 1) + ((i >> 2) & 1) + ((i >> 3) & 1) + ((i >> 4) & 1) + ((i >> 5) & 1));
    return t;
}();
int bitCount(unsigned v) noexcept
{
    return kBits6[v & 63u] + kBits6[(v >> 6) & 63u];
}

constexpr std::int8_t kNoTone = -1;

// Which of two grips of equal cost wins: the one that ends first, then the
// one with a muted string first, then the higher note on the same string;
// for the top note, the higher string. The search may meet grips in any
// order; this keeps the choice the same.
bool comesFirst(std::span<const FrettedNote> a, std::span<const FrettedNote> b) noexcept
{
    for (std::size_t i = 0;; ++i) {
        if (i == a.size() || i == b.size())
            return a.size() < b.size();
        if (a[i].string != b[i].string)
            return i == 0 ? a[i].string < b[i].string : a[i].string > b[i].string;
        if (a[i].pitch != b[i].pitch)
            return a[i].pitch > b[i].pitch;
    }
}

// The grip search: a depth-first walk from the top string down, one string
// at a time, that keeps the cheapest grip. A branch is cut as soon as a
// lower bound of every grip it can still become is dearer than the best one
// found (equal costs are settled by comesFirst, whatever the order of the
// walk, so the cut never changes the result). The bound adds what the notes
// so far cost for sure (their doublings, open strings, neighbours, movement,
// the hand's stretch and the muted string) to what the strings left can at
// best take back. Every table the walk reads is filled once per search.
class Search {
public:
    explicit Search(const GripRequest& r) noexcept
        : r_(r)
    {
        mostVoices_ = std::clamp(std::min(r.mostVoices, r.range.voiceLimit(r.top, Fretboard::kStrings)), 1,
            Fretboard::kStrings);
        fewest_ = std::min(kFewestVoices, mostVoices_);
        for (int n = 0; n <= Fretboard::kStrings; ++n) {
            lowestAllowed_[std::size_t(n)] = r.range.lowestAllowed(r.top, n);
            fitsLimit_[std::size_t(n)] = n <= r.range.voiceLimit(r.top, n);
            leastSpan_[std::size_t(n)] = r.prefs.spanTest && n >= 3 ? minimumSpan(n) : 0;
        }
        lowestBound_ = std::max(0, lowestAllowed_[Fretboard::kStrings]);
        const int root = r.tones.rootClass;
        wantedBass_ = mod12((r.bassClass >= 0 ? r.bassClass : root) - root);
        bassApart_ = r.bassClass >= 0;
        required_ = r.tones.required;
        for (int i = 0; i < 12; ++i) {
            const ToneRole role = r.tones.roles[std::size_t(i)];
            doublingCost_[std::size_t(i)] = doublingCostOf(role, i);
            noteGain_ = std::min(noteGain_, doublingCost_[std::size_t(i)]);
            if (role == ToneRole::Colour && !((required_ >> i) & 1u))
                optionalColours_ |= std::uint16_t(1u << i);
            if (role != ToneRole::None)
                tones_ |= std::uint16_t(1u << i);
        }
        if (r.prefs.closeSeventh)
            noteGain_ += kClosedSeventh;
        hasNaturalFifth_ = r.tones.roles[7] == ToneRole::Fifth;
        leading_ = r.prefs.voiceLeading && !r.previous.empty();
        if (leading_)
            buildMovement();
        fillStrings();
    }

    Grip run() noexcept
    {
        const int interval = mod12(r_.top - r_.tones.rootClass);
        for (int s = 0; s < Fretboard::kStrings; ++s) {
            const int fret = r_.top - Fretboard::openPitch(s);
            if (fret >= 0 && fret <= Fretboard::kMostFret)
                place(s, fret, r_.top, interval, State{});
        }
        return best_;
    }

private:
    // What the notes placed so far add up to.
    struct State {
        int minFret = INT_MAX;
        int maxFret = 0;
        int sure = 0;              // costs of the notes so far that no later note takes back
        std::uint16_t present = 0; // intervals held
        bool gap = false;
    };

    int doublingCostOf(ToneRole role, int interval) const noexcept
    {
        const GripPreferences& p = r_.prefs;
        switch (role) {
        case ToneRole::Root: return kDoubledRoot;
        case ToneRole::Fifth: return p.doubleFifth ? kWantedDoubling : kDoubledFifth;
        case ToneRole::Third: return p.doubleThird ? kWantedDoubling : kDoubledThird;
        case ToneRole::Seventh: return p.doubleSeventh ? kWantedDoubling : kDoubledSeventh;
        case ToneRole::Altered:
            // An altered fifth doubles like a fifth when asked to.
            return interval == r_.tones.fifthInterval && p.doubleFifth ? kWantedDoubling : kDoubledTension;
        default: return kDoubledTension;
        }
    }

    // Distance from each pitch to the nearest previous voice, capped.
    void buildMovement() noexcept
    {
        movement_.fill(kMovementCap);
        for (std::int16_t p : r_.previous)
            if (p >= 0 && p < 128)
                movement_[std::size_t(p)] = 0;
        for (int p = 1; p < 128; ++p)
            movement_[std::size_t(p)] = std::min(movement_[std::size_t(p)], std::uint8_t(movement_[std::size_t(p - 1)] + 1));
        for (int p = 126; p >= 0; --p)
            movement_[std::size_t(p)] = std::min(movement_[std::size_t(p)], std::uint8_t(movement_[std::size_t(p + 1)] + 1));
    }

    // What each string sounds under the top note: the interval at each fret
    // that plays (a chord tone, or a slash bass foreign to the chord, which
    // may only be the lowest note), where the wanted bass lies, and how many
    // strings below have an open chord tone (an open string always lies
    // under every note of the strings above it).
    void fillStrings() noexcept
    {
        const unsigned plays = tones_ | (bassApart_ ? 1u << wantedBass_ : 0u);
        for (int s = 0; s < Fretboard::kStrings; ++s) {
            const int open = Fretboard::openPitch(s);
            int interval = mod12(open - r_.tones.rootClass);
            auto& row = toneAt_[std::size_t(s)];
            for (int fret = 0; fret <= Fretboard::kMostFret; ++fret) {
                const int pitch = open + fret;
                const bool sounds = pitch < r_.top && pitch >= lowestBound_ && ((plays >> interval) & 1u);
                row[std::size_t(fret)] = sounds ? std::int8_t(interval) : kNoTone;
                if (sounds && interval == wantedBass_ && bassFretCount_[std::size_t(s)] < 3)
                    bassFrets_[std::size_t(s)][std::size_t(bassFretCount_[std::size_t(s)]++)] = std::int8_t(fret);
                interval = interval == 11 ? 0 : interval + 1;
            }
        }
        for (int s = Fretboard::kStrings - 2; s >= 0; --s)
            openTonesBelow_[std::size_t(s)]
                = openTonesBelow_[std::size_t(s + 1)] + (toneAt_[std::size_t(s + 1)][0] != kNoTone ? 1 : 0);
    }

    // Puts a note on string s and goes on from there.
    void place(int s, int fret, int pitch, int interval, State state) noexcept
    {
        cur_[std::size_t(n_)] = {s, fret, pitch};
        intervals_[std::size_t(n_)] = interval;
        ++n_;
        const unsigned bit = 1u << interval;
        if (state.present & bit)
            state.sure += doublingCost_[std::size_t(interval)];
        state.present = std::uint16_t(state.present | bit);
        if (fret == 0) {
            state.sure += kOpenString;
        } else {
            state.minFret = std::min(state.minFret, fret);
            state.maxFret = std::max(state.maxFret, fret);
        }
        if (leading_)
            state.sure += kMovementPerSemitone * movement_[std::size_t(pitch)];
        if (n_ > 1)
            state.sure += pairCost(cur_[std::size_t(n_ - 2)].pitch, pitch, intervals_[std::size_t(n_ - 2)], interval);
        if (promising(s, state)) {
            weigh(state);
            if ((tones_ >> interval) & 1u) // a foreign slash bass ends the grip
                descend(s + 1, state, false);
        }
        --n_;
    }

    // Whether a grip grown from these notes could still beat the best one:
    // first the cheap part of the bound, then whether the grip can still end
    // on its wanted bass.
    bool promising(int lastString, const State& state) const noexcept
    {
        if (best_.count == 0)
            return true;
        const int rest = std::min(Fretboard::kStrings - 1 - lastString, mostVoices_ - n_);
        int b = state.sure + kOpenString * std::min(openTonesBelow_[std::size_t(lastString)], rest)
            + rest * noteGain_ + (state.gap ? kMutedString : 0);
        const unsigned missing = unsigned(required_ & ~state.present);
        if (missing != 0)
            b += kMissingRequired * std::max(0, bitCount(missing) - rest);
        b += kTooFewVoices * std::max(0, fewest_ - n_ - rest) + kVoiceShort * std::max(0, mostVoices_ - n_ - rest);
        if (state.maxFret > 0) {
            const int stretch = state.maxFret - state.minFret;
            b += stretch >= 4 ? kStretchFour : stretch == 3 ? kStretchThree : 0;
            b += kPositionPerFret * std::max(1, state.maxFret - Fretboard::kReach);
        }
        if (b > best_.cost)
            return false;
        if (!canEndOnBass(lastString, state))
            b += r_.prefs.rootAlways ? kWrongBassRootAlways : kWrongBass;
        return b <= best_.cost;
    }

    // Whether the grip can still end on its wanted bass: the last note is
    // it, or a string below holds it under the last note within reach.
    bool canEndOnBass(int lastString, const State& state) const noexcept
    {
        if (intervals_[std::size_t(n_ - 1)] == wantedBass_)
            return true;
        const int lowest = cur_[std::size_t(n_ - 1)].pitch;
        for (int s = lastString + 1; s < Fretboard::kStrings; ++s) {
            for (int i = 0; i < bassFretCount_[std::size_t(s)]; ++i) {
                const int fret = bassFrets_[std::size_t(s)][std::size_t(i)];
                if (Fretboard::openPitch(s) + fret >= lowest)
                    break;
                if (fret == 0 || state.maxFret == 0
                    || (fret >= state.maxFret - Fretboard::kReach && fret <= state.minFret + Fretboard::kReach))
                    return true;
            }
        }
        return false;
    }

    // The ways on from string s: its open string, then its frets from the
    // lowest within reach (grips low on the neck come first, which makes
    // the bound bite early), then leaving it muted.
    void descend(int s, const State& state, bool afterGap) noexcept
    {
        if (s >= Fretboard::kStrings || n_ >= mostVoices_)
            return;
        const int open = Fretboard::openPitch(s);
        const int below = cur_[std::size_t(n_ - 1)].pitch;
        const auto& row = toneAt_[std::size_t(s)];
        if (row[0] != kNoTone)
            place(s, 0, open, row[0], state);
        int lo = 1;
        int hi = std::min(Fretboard::kMostFret, below - 1 - open);
        if (state.maxFret > 0) {
            lo = std::max(lo, state.maxFret - Fretboard::kReach);
            hi = std::min(hi, state.minFret + Fretboard::kReach);
        }
        for (int fret = lo; fret <= hi; ++fret)
            if (row[std::size_t(fret)] != kNoTone)
                place(s, fret, open + fret, row[std::size_t(fret)], state);
        if (!state.gap && !afterGap && s + 1 < Fretboard::kStrings) {
            State muted = state;
            muted.gap = true;
            descend(s + 1, muted, true);
        }
    }

    // Weighs the grip that ends at the last note placed.
    void weigh(const State& state) noexcept
    {
        const int n = n_;
        const FrettedNote& lowest = cur_[std::size_t(n - 1)];
        const int lowestInterval = intervals_[std::size_t(n - 1)];
        if (lowest.pitch < lowestAllowed_[std::size_t(n)] || !fitsLimit_[std::size_t(n)]
            || r_.top - lowest.pitch < leastSpan_[std::size_t(n)])
            return;
        if (bassApart_ && (n < 2 || lowestInterval != wantedBass_))
            return;
        const int wrongBass
            = lowestInterval == wantedBass_ ? 0 : r_.prefs.rootAlways ? kWrongBassRootAlways : kWrongBass;
        const int fewVoices = kTooFewVoices * std::max(0, fewest_ - n) + kVoiceShort * (mostVoices_ - n);
        if (best_.count > 0 && state.sure + wrongBass + fewVoices > best_.cost)
            return; // nothing below can take that back

        const int missing = bitCount(unsigned(required_ & ~state.present));
        int cost = state.sure + wrongBass + fewVoices + kMissingRequired * missing;
        cost += kMissingColour * bitCount(unsigned(optionalColours_ & ~state.present));
        if (!(state.present & 1u))
            cost += kNoRoot;
        if (hasNaturalFifth_ && !(state.present & (1u << 7)))
            cost += kNoFifth;
        if (state.maxFret > 0) {
            const int stretch = state.maxFret - state.minFret;
            cost += stretch >= 4 ? kStretchFour : stretch == 3 ? kStretchThree : 0;
            cost += kPositionPerFret * state.minFret;
        }
        if (state.gap)
            cost += kMutedString;
        if (lowest.pitch > r_.prefs.bassRegisterTop)
            cost += kBassAboveRegisterPerSemitone * (lowest.pitch - r_.prefs.bassRegisterTop);
        if (bassApart_ && r_.prefs.bassGap > 0 && cur_[std::size_t(n - 2)].pitch - lowest.pitch < r_.prefs.bassGap)
            cost += kBassTooClose;
        if (best_.count > 0 && cost > best_.cost)
            return; // the fingers can only add to it

        std::array<int, Fretboard::kStrings> frets{};
        for (int i = 0; i < n; ++i)
            frets[std::size_t(cur_[std::size_t(i)].string - cur_[0].string)] = cur_[std::size_t(i)].fret;
        const int fingers
            = Fretboard::fingersFor({frets.data(), std::size_t(lowest.string - cur_[0].string + 1)});
        if (fingers > Fretboard::kFingers)
            return;
        if (fingers == Fretboard::kFingers)
            cost += kFourFingers;
        const std::span<const FrettedNote> grip{cur_.data(), std::size_t(n)};
        if (best_.count == 0 || cost < best_.cost || (cost == best_.cost && comesFirst(grip, best_.list()))) {
            std::copy_n(cur_.begin(), n, best_.notes.begin());
            best_.count = n;
            best_.cost = cost;
            best_.missing = missing;
        }
    }

    // What two neighbouring voices cost together (upper above lower).
    int pairCost(int upper, int lower, int upperInterval, int lowerInterval) const noexcept
    {
        const int gap = upper - lower;
        if (gap > 3)
            return 0;
        int cost = 0;
        if (gap <= 2 && lower < kLowSecondPitch)
            cost += kLowSecond;
        if (gap == 3 && lower < kLowThirdPitch)
            cost += kLowThird;
        if (gap <= 2 && lower < r_.prefs.secondsBelow)
            cost += kRefused;
        if (r_.prefs.flatNineApart && gap == 1 && lowerInterval == 0 && upperInterval == 1)
            cost += kRefused;
        if (r_.prefs.closeSeventh && gap <= 2 && upperInterval == 0
            && r_.tones.roles[std::size_t(lowerInterval)] == ToneRole::Seventh)
            cost += kClosedSeventh;
        return cost;
    }

    const GripRequest& r_;
    std::array<FrettedNote, Fretboard::kStrings> cur_{};
    std::array<int, Fretboard::kStrings> intervals_{};
    int n_ = 0;
    Grip best_;
    int mostVoices_ = 6;
    int fewest_ = kFewestVoices;
    int lowestBound_ = 0;
    int wantedBass_ = 0; // as an interval over the root
    bool bassApart_ = false;
    int noteGain_ = 0;   // the most a later note can take off the cost, open strings aside
    bool hasNaturalFifth_ = false;
    bool leading_ = false;
    std::uint16_t required_ = 0;
    std::uint16_t tones_ = 0;
    std::uint16_t optionalColours_ = 0;
    std::array<int, 12> doublingCost_{};
    std::array<int, Fretboard::kStrings + 1> lowestAllowed_{};
    std::array<int, Fretboard::kStrings + 1> leastSpan_{};
    std::array<bool, Fretboard::kStrings + 1> fitsLimit_{};
    std::array<std::array<std::int8_t, Fretboard::kMostFret + 1>, Fretboard::kStrings> toneAt_{};
    std::array<std::array<std::int8_t, 3>, Fretboard::kStrings> bassFrets_{};
    std::array<int, Fretboard::kStrings> bassFretCount_{};
    std::array<int, Fretboard::kStrings> openTonesBelow_{};
    std::array<std::uint8_t, 128> movement_{};
};

} // namespace

Grip findGrip(const GripRequest& request) noexcept
{
    if (request.top < 0 || request.top > 127 || request.tones.rootClass < 0)
        return {};
    return Search(request).run();
}

Grip gripOfVoicing(const GuitarVoicing& voicing) noexcept
{
    Grip grip;
    if (voicing.voiceCount < 1 || voicing.voiceCount > Fretboard::kStrings)
        return {};
    int bass = -1;
    for (int i = 0; i < voicing.voiceCount; ++i) {
        const VoicedNote& v = voicing.voices[std::size_t(i)];
        if (v.string >= Fretboard::kStrings) {
            bass = v.pitch;
            continue;
        }
        grip.notes[std::size_t(grip.count++)] = {v.string, v.pitch - Fretboard::openPitch(v.string), v.pitch};
    }
    if (bass >= 0) {
        const int above = grip.count > 0 ? grip.notes[std::size_t(grip.count - 1)].string : -1;
        for (int s = above + 1; s < Fretboard::kStrings && s <= above + 2; ++s) {
            grip.notes[std::size_t(grip.count)] = {s, bass - Fretboard::openPitch(s), bass};
            if (Fretboard::playable({grip.notes.data(), std::size_t(grip.count + 1)})) {
                ++grip.count;
                return grip;
            }
        }
        return {};
    }
    return Fretboard::playable(grip.list()) ? grip : Grip{};
}

} // namespace ptx
