/*
 * Implements the grip test. playable checks each note's string, fret and pitch, then string order
 * with at most one skipped string, falling pitches, the spread of stopped frets and the finger
 * count from fingersFor. topString slides the voices across the strings from the top and returns
 * the first string where playable accepts them.
 */
#include "chords/Fretboard.h"

#include <algorithm>

namespace ptx {

int Fretboard::fingersFor(std::span<const int> frets) noexcept
{
    int fingers = 0;
    for (std::size_t i = 0; i < frets.size(); ++i) {
        const int fret = frets[i];
        if (fret <= 0)
            continue;
        bool sameRun = false; // an earlier string of this run already counted
        // Looks back over strings stopped at this fret or higher; an equal fret found before any
        // lower or open string is already barred. For frets {3,5,3}, the last string finds the 3
        // across the 5, so two fingers.
        for (std::size_t k = i; k-- > 0 && frets[k] >= fret;)
            sameRun = sameRun || frets[k] == fret;
        fingers += sameRun ? 0 : 1;
    }
    return fingers;
}

bool Fretboard::playable(std::span<const FrettedNote> notes) noexcept
{
    if (notes.empty() || notes.size() > std::size_t(kStrings))
        return false;
    std::array<int, kStrings> frets{}; // string order, 0 for a muted string
    int lowest = kMostFret + 1;
    int highest = 0;
    bool gap = false;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const FrettedNote& n = notes[i];
        if (n.string < 0 || n.string >= kStrings || n.fret < 0 || n.fret > kMostFret
            || n.pitch != openPitch(n.string) + n.fret)
            return false;
        if (i > 0) {
            const FrettedNote& above = notes[i - 1];
            const int skipped = n.string - above.string - 1;
            if (skipped < 0 || skipped > 1 || (skipped == 1 && gap) || n.pitch >= above.pitch)
                return false;
            gap = gap || skipped == 1;
        }
        frets[std::size_t(n.string)] = n.fret;
        if (n.fret > 0) {
            lowest = std::min(lowest, n.fret);
            highest = std::max(highest, n.fret);
        }
    }
    const int first = notes.front().string;
    const int last = notes.back().string;
    // Muted strings inside the grip stay 0, which breaks a barre run across them.
    const std::span<const int> grip{frets.data() + first, std::size_t(last - first + 1)};
    // An all-open grip has no reach to test.
    return (highest == 0 || highest - lowest <= kReach) && fingersFor(grip) <= kFingers;
}

int Fretboard::topString(std::span<const int> voices) noexcept
{
    const int n = int(voices.size());
    if (n == 0 || n > kStrings)
        return -1;
    std::array<FrettedNote, kStrings> notes{};
    for (int first = 0; first + n <= kStrings; ++first) {
        for (int i = 0; i < n; ++i)
            notes[std::size_t(i)] = {first + i, voices[std::size_t(i)] - openPitch(first + i), voices[std::size_t(i)]};
        if (playable({notes.data(), std::size_t(n)}))
            return first;
    }
    return -1;
}

} // namespace ptx
