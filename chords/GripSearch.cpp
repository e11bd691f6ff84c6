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

// Set bits of a 12-bit interval mask (a table: the search counts often, and
// the portable build has no population-count instruction).
constexpr std::array<std::uint8_t, 4096> kBitCounts = [] {
    std::array<std::uint8_t, 4096> t{};
    for (std::size_t i = 1; i < t.size(); ++i)
        t[i] = std::uint8_t(t[i >> 1] + (i & 1));
    return t;
}();
int bitCount(unsigned mask) noexcept { return kBitCounts[mask & 0xfffu]; }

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
// best take back.
//
// Most notes the walk tries are cut at once, so trying one is kept cheap:
// every string's playable notes, with what each adds for sure, are listed
// once per search, and the part of the bound that depends only on where the
// grip stands (its last string and its size) is a table.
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
        listNotes();
        fillRestTable();
    }

    Grip run() noexcept
    {
        const int interval = mod12(r_.top - r_.tones.rootClass);
        const Note top{0, std::int8_t(interval), std::uint8_t(r_.top), 0, 0};
        for (int s = 0; s < Fretboard::kStrings; ++s) {
            const int fret = r_.top - Fretboard::openPitch(s);
            if (fret < 0 || fret > Fretboard::kMostFret)
                continue;
            Note note = top;
            note.fret = std::int8_t(fret);
            note.sure = std::int16_t(fret == 0 ? kOpenString : 0) + movementOf(r_.top);
            State state;
            state.sure = note.sure;
            state.present = std::uint16_t(1u << interval);
            if (fret > 0)
                state.minFret = state.maxFret = fret;
            if (bound(s, 1, state) <= bestCost())
                take(s, note, state);
        }
        return best_;
    }

private:
    // A note a string can play under the top: its fret, its interval over
    // the root, and what it costs for sure besides a doubling (open string,
    // movement from the previous voicing).
    struct Note {
        std::int8_t fret = 0;
        std::int8_t interval = 0;
        std::uint8_t pitch = 0;
        std::int16_t sure = 0;
        std::int16_t doubling = 0;
    };

    // What the notes placed so far add up to.
    struct State {
        int minFret = INT_MAX;
        int maxFret = 0;
        int sure = 0;              // costs of the notes so far that no later note takes back
        std::uint16_t present = 0; // intervals held
        bool gap = false;
    };

    int bestCost() const noexcept { return best_.count == 0 ? INT_MAX : best_.cost; }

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
            for (int d = 1 - kMovementCap; d < kMovementCap; ++d)
                if (p + d >= 0 && p + d < 128 && p >= 0 && p < 128)
                    movement_[std::size_t(p + d)] = std::min(movement_[std::size_t(p + d)], std::uint8_t(std::abs(d)));
    }

    std::int16_t movementOf(int pitch) const noexcept
    {
        return leading_ ? std::int16_t(kMovementPerSemitone * movement_[std::size_t(pitch)]) : 0;
    }

    // What each string plays under the top note, lowest fret first: a chord
    // tone, or a slash bass foreign to the chord, which may only be the
    // lowest note. Also where the wanted bass lies, and how many strings
    // below have an open chord tone (an open string always lies under every
    // note of the strings above it).
    void listNotes() noexcept
    {
        const unsigned plays = tones_ | (bassApart_ ? 1u << wantedBass_ : 0u);
        for (int s = 0; s < Fretboard::kStrings; ++s) {
            const int open = Fretboard::openPitch(s);
            const int first = std::max(0, lowestBound_ - open);
            const int last = std::min(Fretboard::kMostFret, r_.top - 1 - open);
            int interval = mod12(open + first - r_.tones.rootClass);
            auto& notes = notes_[std::size_t(s)];
            auto& from = firstFrom_[std::size_t(s)];
            int& count = noteCount_[std::size_t(s)];
            for (int fret = first; fret <= last; ++fret) {
                from[std::size_t(fret)] = std::int8_t(count);
                if ((plays >> interval) & 1u) {
                    const int pitch = open + fret;
                    notes[std::size_t(count++)] = {std::int8_t(fret), std::int8_t(interval), std::uint8_t(pitch),
                        std::int16_t((fret == 0 ? kOpenString : 0) + movementOf(pitch)),
                        std::int16_t(doublingCost_[std::size_t(interval)])};
                    if (interval == wantedBass_ && bassFretCount_[std::size_t(s)] < 3)
                        bassFrets_[std::size_t(s)][std::size_t(bassFretCount_[std::size_t(s)]++)] = std::int8_t(fret);
                }
                interval = interval == 11 ? 0 : interval + 1;
            }
            for (int fret = std::max(first, last + 1); fret <= Fretboard::kMostFret + 1; ++fret)
                from[std::size_t(fret)] = std::int8_t(count);
        }
        for (int s = Fretboard::kStrings - 2; s >= 0; --s) {
            const bool openBelow = noteCount_[std::size_t(s + 1)] > 0 && notes_[std::size_t(s + 1)][0].fret == 0;
            openTonesBelow_[std::size_t(s)] = openTonesBelow_[std::size_t(s + 1)] + (openBelow ? 1 : 0);
        }
    }

    // The part of the bound that only depends on the last string used and
    // the number of notes: what the strings left can take back at best, and
    // what too few of them cost for sure.
    void fillRestTable() noexcept
    {
        for (int s = 0; s < Fretboard::kStrings; ++s)
            for (int n = 1; n <= mostVoices_; ++n) {
                const int rest = std::min(Fretboard::kStrings - 1 - s, mostVoices_ - n);
                rest_[std::size_t(s)][std::size_t(n)] = std::int8_t(rest);
                restCost_[std::size_t(s)][std::size_t(n)]
                    = std::int16_t(kOpenString * std::min(openTonesBelow_[std::size_t(s)], rest) + rest * noteGain_
                        + kTooFewVoices * std::max(0, fewest_ - n - rest)
                        + kVoiceShort * std::max(0, mostVoices_ - n - rest));
            }
    }

    // A lower bound of every grip grown from n notes ending on string s,
    // the wanted bass aside.
    int bound(int s, int n, const State& state) const noexcept
    {
        int b = state.sure + restCost_[std::size_t(s)][std::size_t(n)] + (state.gap ? kMutedString : 0);
        const unsigned missing = unsigned(required_ & ~state.present);
        if (missing != 0)
            b += kMissingRequired * std::max(0, bitCount(missing) - rest_[std::size_t(s)][std::size_t(n)]);
        if (state.maxFret > 0) {
            const int stretch = state.maxFret - state.minFret;
            b += stretch >= 4 ? kStretchFour : stretch == 3 ? kStretchThree : 0;
            b += kPositionPerFret * std::max(1, state.maxFret - Fretboard::kReach);
        }
        return b;
    }

    // Puts a note that passed the cheap bound on string s, weighs the grip
    // that ends there and goes on from there.
    void take(int s, const Note& note, const State& state) noexcept
    {
        cur_[std::size_t(n_)] = {s, note.fret, note.pitch};
        intervals_[std::size_t(n_)] = note.interval;
        ++n_;
        if (best_.count == 0 || canEndOnBass(s, state)
            || bound(s, n_, state) + (r_.prefs.rootAlways ? kWrongBassRootAlways : kWrongBass) <= best_.cost) {
            weigh(state);
            if ((tones_ >> note.interval) & 1u) // a foreign slash bass ends the grip
                descend(s + 1, state, false);
        }
        --n_;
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

    // Tries a note on string s under the last one: taken when the cheap
    // bound leaves it a chance.
    void tryNote(int s, const Note& note, const State& state, int below, int belowInterval) noexcept
    {
        State next = state;
        const unsigned bit = 1u << note.interval;
        next.sure += note.sure + ((state.present & bit) ? note.doubling : 0)
            + pairCost(below, note.pitch, belowInterval, note.interval);
        next.present = std::uint16_t(state.present | bit);
        if (note.fret != 0) {
            next.minFret = std::min(next.minFret, int(note.fret));
            next.maxFret = std::max(next.maxFret, int(note.fret));
        }
        if (bound(s, n_ + 1, next) <= bestCost())
            take(s, note, next);
    }

    // The ways on from string s: its notes under the last one, open or
    // within reach, from the lowest fret up (grips low on the neck come
    // first, which makes the bound bite early), then leaving it muted.
    void descend(int s, const State& state, bool afterGap) noexcept
    {
        if (s >= Fretboard::kStrings || n_ >= mostVoices_)
            return;
        const int below = cur_[std::size_t(n_ - 1)].pitch;
        const int belowInterval = intervals_[std::size_t(n_ - 1)];
        int lo = 1;
        int hi = Fretboard::kMostFret;
        if (state.maxFret > 0) {
            lo = state.maxFret - Fretboard::kReach;
            hi = state.minFret + Fretboard::kReach;
        }
        const auto& notes = notes_[std::size_t(s)];
        const int count = noteCount_[std::size_t(s)];
        if (count > 0 && notes[0].fret == 0 && notes[0].pitch < below)
            tryNote(s, notes[0], state, below, belowInterval);
        for (int i = firstFrom_[std::size_t(s)][std::size_t(std::max(1, lo))]; i < count; ++i) {
            const Note& note = notes[std::size_t(i)];
            if (note.pitch >= below || note.fret > hi)
                break;
            tryNote(s, note, state, below, belowInterval);
        }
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
    std::array<std::array<Note, Fretboard::kMostFret + 1>, Fretboard::kStrings> notes_{};
    std::array<int, Fretboard::kStrings> noteCount_{};
    std::array<std::array<std::int8_t, Fretboard::kMostFret + 2>, Fretboard::kStrings> firstFrom_{}; // first note at a fret or above
    std::array<std::array<std::int8_t, 3>, Fretboard::kStrings> bassFrets_{};
    std::array<int, Fretboard::kStrings> bassFretCount_{};
    std::array<int, Fretboard::kStrings> openTonesBelow_{};
    std::array<std::uint8_t, 128> movement_{};
    std::array<std::array<std::int8_t, Fretboard::kStrings + 1>, Fretboard::kStrings> rest_{};
    std::array<std::array<std::int16_t, Fretboard::kStrings + 1>, Fretboard::kStrings> restCost_{};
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
