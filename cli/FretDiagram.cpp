/*
 * Draws a Grip as a text chord box and as a string of fret numbers. Both start from fretsLowFirst,
 * which rearranges the grip's notes by string into low-E-first order, with -1 for strings the grip
 * does not use. fretDiagram chooses the first fret to show from the stopped frets. It then draws
 * the open/muted marker row, a nut or a plain line, one row per fret, and the fret numbers with
 * note names.
 */
#include "cli/FretDiagram.h"

#include <algorithm>
#include <array>
#include <sstream>

namespace ptx::cli {
namespace {

constexpr int kRows = 4;
// Fallback spellings, used when the caller gives no names.
constexpr std::array<const char*, 12> kNoteNames = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};

std::string noteName(int pitch)
{
    // 60 gives "C4" (60 % 12 = 0, 60 / 12 - 1 = 4); the pitch must not be negative.
    return std::string(kNoteNames[std::size_t(pitch % 12)]) + std::to_string(pitch / 12 - 1);
}

// Frets by string, low E first; -1 muted.
std::array<int, Fretboard::kStrings> fretsLowFirst(const Grip& grip)
{
    std::array<int, Fretboard::kStrings> frets;
    frets.fill(-1);
    for (const FrettedNote& n : grip.list())
        frets[std::size_t(Fretboard::kStrings - 1 - n.string)] = n.fret;
    return frets;
}

} // namespace

std::string fretNumbers(const Grip& grip)
{
    std::string out;
    for (int fret : fretsLowFirst(grip)) {
        // Frets of 10 and up are bracketed so other frets keep one character per string: frets 10
        // and 12 give "(10)(12)".
        if (fret > 9)
            out += '(' + std::to_string(fret) + ')';
        else
            out += fret < 0 ? std::string("x") : std::to_string(fret);
    }
    return out;
}

std::string fretDiagram(const Grip& grip, const std::string& title, const std::vector<std::string>& names)
{
    std::ostringstream out;
    out << title << '\n';
    if (grip.empty()) {
        out << "  (no guitar grip: the voices lie beyond one hand on the neck)\n";
        return out.str();
    }
    const auto frets = fretsLowFirst(grip);
    // Open (0) and muted (-1) strings are skipped; when nothing is stopped, highest stays 0 and
    // the box starts at fret 1.
    int highest = 0;
    int lowest = Fretboard::kMostFret + 1;
    for (int f : frets)
        if (f > 0) {
            highest = std::max(highest, f);
            lowest = std::min(lowest, f);
        }
    // Open position when the hand stays within the first frets; else the
    // box starts at the lowest stopped fret and says where.
    const int first = highest <= kRows ? 1 : lowest;
    // At least four rows are drawn; a stretch from fret 5 to fret 9 gives five.
    const int rows = std::max(kRows, highest - first + 1);

    out << "      E A D G B E\n      ";
    for (int f : frets)
        out << (f < 0 ? 'x' : f == 0 ? 'o' : ' ') << ' ';
    out << '\n' << "      " << (first == 1 ? "===========" : "-----------") << '\n';
    for (int r = 0; r < rows; ++r) {
        const int fret = first + r;
        std::string label = r == 0 && first > 1 ? std::to_string(fret) + "fr" : "";
        // Right-aligns the label in five columns so the grid stays under the string names.
        out << std::string(5 - std::min<std::size_t>(5, label.size()), ' ') << label << ' ';
        for (std::size_t s = 0; s < frets.size(); ++s)
            out << (frets[s] == fret ? '*' : '|') << (s + 1 < frets.size() ? " " : "");
        out << '\n';
    }
    out << "      " << fretNumbers(grip) << "  ";
    // Walks the grip from its last note to its first, so names print in the reverse of grip order;
    // an index beyond names falls back to the plain pitch name.
    for (int i = grip.count - 1; i >= 0; --i) {
        const std::size_t at = std::size_t(i);
        out << (at < names.size() ? names[at] : noteName(grip.notes[at].pitch)) << (i > 0 ? " " : "");
    }
    out << '\n';
    return out.str();
}

} // namespace ptx::cli
