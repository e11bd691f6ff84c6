/*
 * Turns held MIDI keys into a Chord. Single-finger mode sorts up to three keys into a code and
 * looks up its shape row. Root-position mode tests the keys' intervals above the lowest key
 * against the chord type table, dropping top keys until some type matches. Keys that neither mode
 * recognises become a user chord. chordFromNotes picks the path by mode, respells a sharp root
 * when flats are wanted, then hands the chord to the voicer.
 */
#include "chords/ChordRecognition.h"

#include "chords/Chord.h"
#include "chords/ChordType.h"
#include "chords/ChordVoicer.h"
#include "chords/HeldKeys.h"
#include "chords/SingleFingerShapes.h"

#include <algorithm>
#include <array>
#include <functional>

namespace ptx {
namespace {

int mod12(int v) noexcept { return ((v % 12) + 12) % 12; }

// Single-finger codes.
constexpr int kOneKey = 0;
constexpr int kTwoKeysBlack = 1;
constexpr int kThreeKeysWhite = 2;
constexpr int kTwoKeysOctave = 3;
constexpr int kTwoKeysWhite = 4;
constexpr int kThreeKeysMixed = 8;
constexpr int kThreeKeysBlack = 11;
constexpr int kThreeKeysOctave = 15;

// Whether the keys' intervals (ascending, within the octave) spell `type`.
bool spells(std::span<const int> intervals, const ChordType& type) noexcept
{
    const int count = type.intervalCount();
    // Both lists ascend, so one pass matches them in order, and a type interval the keys lack may
    // be skipped only if it is omittable. With type intervals 4, 7, 10 and only 7 omittable, keys
    // 4 and 10 spell the type but keys 4 and 7 do not, because 10 is left over.
    int next = 0;
    for (int interval : intervals) {
        while (next < count && type.intervals[std::size_t(next)] != interval) {
            if (!type.omittable[std::size_t(next)])
                return false;
            ++next;
        }
        if (next == count)
            return false;
        ++next;
    }
    for (; next < count; ++next)
        if (!type.omittable[std::size_t(next)])
            return false;
    return true;
}

// The last row of 0..66 the keys spell over the lowest key, -1 none; the
// `leftOut` highest keys do not count.
int lastSpelledType(const HeldKeys& keys, int leftOut) noexcept
{
    const int root = keys.lowest();
    std::array<bool, 12> present{};
    // The loop stops before the last key, the lowest, which is the root; octave doublings land on
    // interval 0, which the list below leaves out.
    for (int i = leftOut; i < keys.count - 1; ++i)
        present[std::size_t(mod12(keys[i] - root))] = true;
    std::array<int, 11> intervals{};
    std::size_t n = 0;
    for (int interval = 1; interval < 12; ++interval)
        if (present[std::size_t(interval)])
            intervals[n++] = interval;
    int found = -1;
    // Later rows overwrite earlier matches, so among several types that fit the keys the highest
    // row wins; the bass-only row and the rows past it are never tried.
    for (int row = 0; row < kBassOnlyTypeIndex; ++row)
        if (spells({intervals.data(), n}, chordType(row)))
            found = row;
    return found;
}

} // namespace

int singleFingerCode(std::span<const int> notes) noexcept
{
    const HeldKeys keys(notes);
    // No keys give kSingleFingerNoChange; past three keys only keys[0] to keys[2] decide.
    if (keys.count == 0)
        return kSingleFingerNoChange;
    if (keys.count == 1)
        return kOneKey;
    const int root = keys[0];
    const int second = keys[1];
    if (keys.count == 2) {
        if (mod12(second - root) == 0)
            return kTwoKeysOctave;
        return isBlackKey(second) ? kTwoKeysBlack : kTwoKeysWhite;
    }
    const int third = keys[2];
    // A third key that is an octave of the first, with a white second key, takes the octave code
    // before any black keys are counted.
    if (mod12(third - root) == 0 && !isBlackKey(second))
        return kThreeKeysOctave;
    // Otherwise the number of black keys among the second and third picks the white, mixed or
    // black three-key code.
    const int black = (isBlackKey(second) ? 1 : 0) + (isBlackKey(third) ? 1 : 0);
    return black == 0 ? kThreeKeysWhite : black == 1 ? kThreeKeysMixed : kThreeKeysBlack;
}

std::optional<int> singleFingerType(std::span<const int> notes) noexcept
{
    const SingleFingerShape* row = singleFingerShape(singleFingerCode(notes));
    // A code with no shape row gives no type, so chordFromNotes falls through to a user chord.
    if (!row)
        return std::nullopt;
    return row->typeIndex;
}

std::optional<RecognisedChord> recogniseRootPosition(std::span<const int> notes) noexcept
{
    const HeldKeys keys(notes);
    // Leaving out the highest key each round ends with the root alone, which
    // the major triad spells (its intervals are all omittable).
    for (int leftOut = 0; leftOut < keys.count; ++leftOut) {
        const int type = lastSpelledType(keys, leftOut);
        if (type >= 0)
            return RecognisedChord{type, keys.lowest()};
    }
    return std::nullopt;
}

Chord chordFromNotes(std::span<const int> notes, MidiInMode mode, const Chord* previous, bool flatSpelling,
    ChordVoicer& voicer) noexcept
{
    const HeldKeys keys(notes);
    Chord chord;
    std::optional<RecognisedChord> recognised;
    if (mode == MidiInMode::SingleFinger && keys.count > 0) {
        if (const std::optional<int> type = singleFingerType(notes))
            recognised = RecognisedChord{*type, keys[0]};
    } else if (mode == MidiInMode::RootPosition) {
        recognised = recogniseRootPosition(notes);
    }

    if (recognised) {
        chord.typeIndex = std::int16_t(recognised->typeIndex);
        chord.root.setFromPitch(recognised->rootPitch);
    } else if (keys.count > 0) {
        // Six strings: past six keys the inner ones go, so the top note
        // (the position) and the lowest (the root) stay what was played.
        const int kept = std::min(keys.count, Chord::kMaxUserNotes);
        // With eight keys, kept is 6: keys[0] to keys[4] fill the first five slots and the lowest
        // key fills the sixth.
        std::array<std::int16_t, Chord::kMaxUserNotes> userNotes{};
        for (int i = 0; i < kept - 1; ++i)
            userNotes[std::size_t(i)] = std::int16_t(keys[i]);
        userNotes[std::size_t(kept - 1)] = std::int16_t(keys.lowest());
        chord.isUser = true;
        chord.userName.assign("user");
        chord.setUserNotes({userNotes.data(), std::size_t(kept)});
        chord.root.setFromPitch(keys.lowest());
        chord.position.setFromPitch(keys[0]);
    }
    // A sharp root is respelled when the caller wants flats; an empty key set arrives here as the
    // default chord, which has no root.
    if (flatSpelling && chord.root.accidental > 0)
        chord.root.enharmonicChange();
    voicer.voiceNear(chord, previous ? *previous : chord);
    return chord;
}

} // namespace ptx
