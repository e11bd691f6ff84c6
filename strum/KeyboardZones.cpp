#include "strum/KeyboardZones.h"

#include "chords/VoicingKnobs.h"
#include "knobs/KnobSet.h"
#include "strum/KeyboardKnobs.h"

#include <array>

namespace ptx {

namespace {

using K = StrokeKind;

// The 'string' zone by pitch class: the white keys from C up play the
// strings from the bass up; a black key takes the row of the white key
// above it, the string it leads into.
struct StringKeyRow {
    StrokeKind kind;
    std::int8_t target;
};
// clang-format off
constexpr std::array<StringKeyRow, 12> kStringKeys = {{
    /* C  */ {K::Bass,         1}, // Bass I, the chord's bass
    /* C# */ {K::Bass,         2},
    /* D  */ {K::Bass,         2}, // Bass II, the alternative bass
    /* D# */ {K::SingleString, 4},
    /* E  */ {K::SingleString, 4}, // 4th string
    /* F  */ {K::SingleString, 3}, // 3rd string
    /* F# */ {K::SingleString, 2},
    /* G  */ {K::SingleString, 2}, // 2nd string
    /* G# */ {K::SingleString, 1},
    /* A  */ {K::SingleString, 1}, // 1st string, the melody note
    /* A# */ {K::Top,          0},
    /* B  */ {K::Top,          0}, // a top strum to close the row
}};
// clang-format on

// A hammer-on from a whole step below is the rhythm guitar's usual grace on
// one string; a whole chord slides in from one fret below.
constexpr std::int8_t kStringGrace = -2;
constexpr std::int8_t kStrumGrace = -1;
constexpr int kPitchClassA = 9;

constexpr int kBlackTopStrum = 1;
constexpr int kBlackGraceExceptFirst = 3;
constexpr int kStrumBlackTop = 2;
constexpr int kStrumBlackBassLayer = 3;
constexpr int kStrumBlackGrace = 4;

KeyRange rangeOf(const KnobSet& k, int first, int lowest, int highest) noexcept
{
    KeyRange r;
    r.on = k.value(first) != 0;
    r.low = KeyboardZones::keyOfOffset(k.value(first + 1), true, lowest, highest);
    r.high = KeyboardZones::keyOfOffset(k.value(first + 2), false, lowest, highest);
    r.colours = k.value(first + 3);
    return r;
}

int pitchClass(int key) noexcept
{
    return ((key % 12) + 12) % 12;
}

} // namespace

bool KeyRange::contains(int key) const noexcept
{
    if (!on || key < low || key > high)
        return false;
    return colours == 1 || (colours == 2) == isBlackKey(key);
}

int KeyboardZones::keyOfOffset(int offset, bool lowerBound, int lowest, int highest) noexcept
{
    if (offset > 0 || (offset == 0 && lowerBound))
        return offset + lowest / 12 * 12;
    return offset + (highest + 11) / 12 * 12;
}

KeyboardZones KeyboardZones::fromKnobs(const KnobSet& k) noexcept
{
    KeyboardZones z;
    z.lowest_ = k.value(knob::kKeyboardLowest);
    z.highest_ = k.value(knob::kKeyboardHighest);
    z.chordSource_ = k.value(knob::kChordSource);
    z.stringBlackKeys_ = k.value(knob::kStringZoneBlackKeys);
    z.strumBlackKeys_ = k.value(knob::kStrumZoneBlackKeys);
    z.zoneP_ = rangeOf(k, knob::kZoneP, z.lowest_, z.highest_);
    z.zoneS_ = rangeOf(k, knob::kZoneS, z.lowest_, z.highest_);
    z.zoneB_ = rangeOf(k, knob::kZoneB, z.lowest_, z.highest_);
    z.strings_ = rangeOf(k, knob::kStringZone, z.lowest_, z.highest_);
    z.half1_ = rangeOf(k, knob::kStrumHalf1, z.lowest_, z.highest_);
    z.half2_ = rangeOf(k, knob::kStrumHalf2, z.lowest_, z.highest_);
    z.zoneK_ = rangeOf(k, knob::kZoneK, z.lowest_, z.highest_);
    z.zoneA_ = rangeOf(k, knob::kZoneA, z.lowest_, z.highest_);
    z.rightHandStart_ = keyOfOffset(k.value(knob::kSplit), true, z.lowest_, z.highest_);
    // Without a 'string' zone, the keyboard chord sources that play the
    // chord as held keep those keys for the left hand.
    if (!z.strings_.on && (z.chordSource_ == 0 || z.chordSource_ == 1))
        z.rightHandStart_ = z.strings_.high + 1;
    return z;
}

bool KeyboardZones::inStrumZone(int key) const noexcept
{
    if (zoneK_.contains(key) || zoneA_.contains(key))
        return true;
    if (half1_.on || half2_.on)
        return half1_.contains(key) || half2_.contains(key);
    return true;
}

KeyRole KeyboardZones::classify(int key) const noexcept
{
    if (isPatternStroke(key))
        return KeyRole::PatternStroke;
    if (key < 0 || key > 127 || key < lowest_ || key > highest_)
        return KeyRole::Ignored;
    if (key >= rightHandStart_) {
        if (zoneB_.contains(key))
            return KeyRole::ZoneB;
        const bool inStringBounds = strings_.on && key >= strings_.low && key <= strings_.high;
        if (inStringBounds)
            return strings_.contains(key) ? KeyRole::RightHand : KeyRole::PassThrough;
        return inStrumZone(key) ? KeyRole::RightHand : KeyRole::PassThrough;
    }
    if (chordSource_ != 0) {
        if (key == lowest_)
            return chordSource_ == 1 || chordSource_ == 2 ? KeyRole::ResetKey : KeyRole::PushKey;
        return KeyRole::ChordZone;
    }
    if (key == lowest_)
        return KeyRole::ResetKey;
    if (zoneP_.contains(key))
        return KeyRole::ZoneP;
    if (zoneS_.contains(key))
        return KeyRole::ZoneS;
    return KeyRole::ChordZone;
}

KeyStroke KeyboardZones::stringKey(int key) const noexcept
{
    const int pc = pitchClass(key);
    const StringKeyRow& row = kStringKeys[std::size_t(pc)];
    KeyStroke s{row.kind, 0, row.target, StrumLayer::All, StrumSide::ByPrevious};
    if (!isBlackKey(key))
        return s;
    const bool topStrum = stringBlackKeys_ == kBlackTopStrum
        || (stringBlackKeys_ == kBlackGraceExceptFirst && pc + 1 == kPitchClassA);
    if (topStrum)
        return KeyStroke{K::Top, 0, 0, StrumLayer::All, StrumSide::ByPrevious};
    s.grace = kStringGrace;
    return s;
}

KeyStroke KeyboardZones::strumKey(int key) const noexcept
{
    KeyStroke s;
    if (half1_.contains(key))
        s.side = StrumSide::Left;
    else if (half2_.contains(key))
        s.side = StrumSide::Right;
    if (zoneK_.contains(key)) {
        s.kind = K::Muted;
        return s;
    }
    if (zoneA_.contains(key)) {
        s.kind = K::Slow;
        return s;
    }
    if (!isBlackKey(key))
        return s;
    switch (strumBlackKeys_) {
    case kStrumBlackTop: s.kind = K::Top; break;
    case kStrumBlackBassLayer: s.layer = StrumLayer::BassLayer; break;
    case kStrumBlackGrace: s.grace = kStrumGrace; break;
    default: break;
    }
    return s;
}

KeyStroke KeyboardZones::strokeOf(int key) const noexcept
{
    if (strings_.contains(key))
        return stringKey(key);
    return strumKey(key);
}

} // namespace ptx
