#include "chords/NoteName.h"

#include "chords/BassCode.h"

#include <array>
#include <cstdlib>

namespace ptx {
namespace {

constexpr std::array<int, NoteName::kLetterCount> kLetterSemitones = {0, 2, 4, 5, 7, 9, 11};
constexpr std::array<char, NoteName::kLetterCount> kLetterChars = {'C', 'D', 'E', 'F', 'G', 'A', 'B'};

struct Spelling {
    std::int32_t letter;
    std::int32_t accidental;
};

// The default spelling of each pitch class: always sharps.
constexpr std::array<Spelling, 12> kDefaultSpelling = {{
    {0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {3, 0},
    {3, 1}, {4, 0}, {4, 1}, {5, 0}, {5, 1}, {6, 0},
}};

int mod12(int v) noexcept { return ((v % 12) + 12) % 12; }

int floorDiv12(int v) noexcept { return (v - mod12(v)) / 12; }

bool isLetter(int letter) noexcept { return letter >= 0 && letter < NoteName::kLetterCount; }

} // namespace

int NoteName::letterSemitone(int letter) noexcept
{
    return isLetter(letter) ? kLetterSemitones[static_cast<std::size_t>(letter)] : 0;
}

int NoteName::pitchClass() const noexcept
{
    return isNote() ? mod12(semitone()) : 0;
}

int NoteName::semitone() const noexcept
{
    return letterSemitone(letter) + accidental;
}

int NoteName::absolutePitch() const noexcept
{
    return isNote() ? semitone() + 12 * octave : -1;
}

void NoteName::setFromPitch(int p) noexcept
{
    accidental = 0;
    if (p < 0) {
        letter = kNoLetter;
        return;
    }
    const Spelling& s = kDefaultSpelling[static_cast<std::size_t>(p % 12)];
    letter = s.letter;
    accidental = s.accidental;
    octave = static_cast<std::int16_t>(p / 12);
}

void NoteName::setFromPitchWithLetter(int p, int preferredLetter) noexcept
{
    if (p < 0 || !isLetter(preferredLetter)) {
        setFromPitch(p);
        return;
    }
    int d = mod12(p - letterSemitone(preferredLetter));
    if (d > 6)
        d -= 12;
    if (std::abs(d) > 1) {
        setFromPitch(p);
        if ((accidental == 1 && d < 0) || (accidental == -1 && d > 0))
            enharmonicChange();
        return;
    }
    // The natural of the preferred letter, then the accidental. Computed by
    // hand rather than through setFromPitch(p - d) so that B# of the lowest
    // octave (p = 0) keeps its spelling instead of falling off the range.
    letter = preferredLetter;
    accidental = d;
    octave = static_cast<std::int16_t>(floorDiv12(p - d - letterSemitone(preferredLetter)));
}

// A sharp becomes a flat on the next letter and a flat a sharp on the
// previous one. E#, B#, Fb and Cb have a natural neighbour a semitone away,
// so they become that natural instead (E# to F, B# to C, Fb to E, Cb to B):
// the pitch never changes and the letter is never lost. B# and Cb cross an
// octave boundary, so a set octave moves with them; an unset octave stays
// unset, as only the pitch class of such a note means anything.
void NoteName::enharmonicChange() noexcept
{
    if (!isNote() || accidental == 0)
        return;
    const int pitch = absolutePitch();
    const int wantedClass = pitchClass();
    letter = accidental > 0 ? (letter + 1) % kLetterCount : (letter + kLetterCount - 1) % kLetterCount;
    accidental = -accidental;
    if (mod12(semitone()) != wantedClass)
        accidental = 0;
    if (octave != kOctaveUnset)
        octave = static_cast<std::int16_t>(floorDiv12(pitch - semitone()));
}

bool NoteName::equals(const NoteName& other) const noexcept
{
    if (letter == kNoLetter && other.letter == kNoLetter)
        return true;
    return letter == other.letter && accidental == other.accidental && octave == other.octave;
}

bool NoteName::setFromBassCode(int code) noexcept
{
    if (code > kBassCodeNone)
        return false;
    const int k = code < kBassCodeFirst ? 0 : code - kBassCodeFirst;
    const BassCodeEntry& entry = kBassCodes[static_cast<std::size_t>(k)];
    letter = entry.letter;
    accidental = entry.accidental;
    return true;
}

std::string NoteName::text() const
{
    if (!isNote())
        return {};
    std::string out(1, kLetterChars[static_cast<std::size_t>(letter)]);
    if (accidental > 0)
        out += '#';
    else if (accidental < 0)
        out += 'b';
    return out;
}

} // namespace ptx
