#include "chords/ChordTones.h"

#include "chords/ChordType.h"

namespace ptx {
namespace {

ToneRole roleOfDegree(int degree, int interval) noexcept
{
    switch (degree) {
    case 1: return ToneRole::Root;
    case 3:
    case 4: return ToneRole::Third; // a suspended 4th stands where the third would
    case 5: return interval == 7 ? ToneRole::Fifth : ToneRole::Altered;
    case 7: return ToneRole::Seventh;
    case 6: return ToneRole::Colour;
    case 9: return interval == 2 ? ToneRole::Colour : ToneRole::Altered;
    case 11: return interval == 5 ? ToneRole::Colour : ToneRole::Altered;
    case 13: return interval == 9 ? ToneRole::Colour : ToneRole::Altered;
    default: return ToneRole::None;
    }
}

// The colour that names the type: the 6 always (".6", ".6,9", "m.7[13]"
// written as a 6), and of the natural 9, 11 and 13 the highest, which the
// name carries; lower natural extensions of a 13th or 11th chord may go.
void markRequired(ChordTones& t, const std::array<int, 12>& degreeOf) noexcept
{
    int highestColour = 0;
    int highestInterval = -1;
    for (int i = 0; i < 12; ++i) {
        const ToneRole role = t.roles[std::size_t(i)];
        const bool essential = role == ToneRole::Third || role == ToneRole::Seventh || role == ToneRole::Altered;
        const bool sixth = role == ToneRole::Colour && degreeOf[std::size_t(i)] == 6;
        if (essential || sixth)
            t.required |= std::uint16_t(1u << i);
        if (role == ToneRole::Colour && degreeOf[std::size_t(i)] > highestColour && degreeOf[std::size_t(i)] != 6) {
            highestColour = degreeOf[std::size_t(i)];
            highestInterval = i;
        }
    }
    if (highestInterval >= 0)
        t.required |= std::uint16_t(1u << highestInterval);
}

// Degrees read from intervals alone.
constexpr std::array<int, 12> kIntervalDegrees = {1, 9, 9, 3, 3, 11, 5, 5, 13, 13, 7, 7};

} // namespace

ChordTones ChordTones::of(const ChordType& type, int rootClass) noexcept
{
    ChordTones t;
    t.rootClass = mod12(rootClass);
    std::array<int, 12> degreeOf{};
    bool hasFifth = false;
    for (int i = 0; i < type.toneCount(); ++i) {
        const int interval = mod12(type.tones[std::size_t(i)] - ChordType::kToneRoot);
        const int degree = type.degrees[std::size_t(i)];
        t.roles[std::size_t(interval)] = roleOfDegree(degree, interval);
        degreeOf[std::size_t(interval)] = degree;
        if (degree == 5 && !hasFifth) {
            t.fifthInterval = interval;
            hasFifth = true;
        }
    }
    markRequired(t, degreeOf);
    return t;
}

ChordTones ChordTones::fromClasses(std::uint16_t classMask, int rootClass, bool tritoneIsSharpEleven) noexcept
{
    ChordTones t;
    t.rootClass = mod12(rootClass);
    std::array<int, 12> degreeOf{};
    for (int pc = 0; pc < 12; ++pc) {
        if (!((classMask >> pc) & 1u))
            continue;
        const int interval = mod12(pc - t.rootClass);
        int degree = kIntervalDegrees[std::size_t(interval)];
        if (interval == 6)
            degree = tritoneIsSharpEleven ? 11 : 5;
        if (interval == 3 && ((classMask >> mod12(t.rootClass + 4)) & 1u))
            degree = 9; // a minor third over a major one is the sharp 9
        t.roles[std::size_t(interval)] = roleOfDegree(degree, interval);
        degreeOf[std::size_t(interval)] = degree;
        if (degree == 5 && interval != 7 && !((classMask >> mod12(t.rootClass + 7)) & 1u))
            t.fifthInterval = interval;
    }
    t.roles[0] = ToneRole::Root;
    if (t.roles[6] == ToneRole::Altered && degreeOf[6] == 5)
        t.roles[7] = ToneRole::None; // read as a flat 5, the tritone takes the fifth's place
    markRequired(t, degreeOf);
    return t;
}

} // namespace ptx
