#include "chords/Fretboard.h"

#include <algorithm>
#include <array>

namespace ptx {
namespace {

// Standard tuning above the low E, high E first: E B G D A E.
constexpr std::array<int, Fretboard::kStrings> kAboveLowE = {24, 19, 15, 10, 5, 0};

// Fingers a grip needs: one per run of strings stopped at the same fret,
// where a run may pass strings stopped higher (one finger barres across them,
// another frets above the barre) but not a string stopped lower or left open.
int fingersFor(std::span<const int> frets) noexcept
{
    int fingers = 0;
    for (std::size_t i = 0; i < frets.size(); ++i) {
        const int fret = frets[i];
        if (fret == 0)
            continue;
        bool sameRun = false; // an earlier string of this run already counted
        for (std::size_t k = i; k-- > 0 && frets[k] >= fret;)
            sameRun = sameRun || frets[k] == fret;
        fingers += sameRun ? 0 : 1;
    }
    return fingers;
}

// Whether the stopped frets lie within one hand's reach.
bool withinReach(std::span<const int> frets) noexcept
{
    int lowest = Fretboard::kFrets + 1;
    int highest = 0;
    for (int fret : frets) {
        if (fret == 0)
            continue; // an open string needs no finger
        lowest = std::min(lowest, fret);
        highest = std::max(highest, fret);
    }
    return highest == 0 || highest - lowest <= Fretboard::kReachFrets;
}

} // namespace

int Fretboard::openPitch(int s) const noexcept
{
    return lowE + kAboveLowE[std::size_t(std::clamp(s, 0, kStrings - 1))];
}

int Fretboard::topString(std::span<const int> voices) const noexcept
{
    const int n = int(voices.size());
    if (n == 0 || n > kStrings)
        return -1;
    for (int first = 0; first + n <= kStrings; ++first) {
        std::array<int, kStrings> frets{};
        bool onNeck = true;
        for (int i = 0; i < n && onNeck; ++i) {
            frets[std::size_t(i)] = voices[std::size_t(i)] - openPitch(first + i);
            onNeck = frets[std::size_t(i)] >= 0 && frets[std::size_t(i)] <= kFrets;
        }
        const std::span<const int> grip{frets.data(), std::size_t(n)};
        if (onNeck && withinReach(grip) && fingersFor(grip) <= kFingers)
            return first;
    }
    return -1;
}

} // namespace ptx
