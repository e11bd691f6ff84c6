/*
 * Implements the Chord value's operations: menu and code setters, equality and the bank sort
 * orders, user-note storage, display text and the spelling of the position note. Text building
 * reads the type table row through type() and strips its markup, so the table's display names
 * shape chordText and plainTypeName. Spelling finds which type tone the position pitch plays above
 * the root and takes that degree's letter, counted from the root letter.
 */
#include "chords/Chord.h"

#include <algorithm>

namespace ptx {
namespace {

constexpr std::string_view kRootTexts[] = {"C", "D", "E", "F", "G", "A", "B"};
constexpr std::string_view kNoRootText = "NC";
constexpr std::string_view kNoChordText = "NC.";
constexpr std::string_view kMajorPlainName = "ma";
// Characters of the display markup (baseline and pen moves), not of the name.
constexpr std::string_view kMarkupChars = ".,[]/-";

// Wraps negatives into 0..11: mod12(-1) is 11, where -1 % 12 alone would be -1.
int mod12(int v) noexcept { return ((v % 12) + 12) % 12; }

std::string_view accidentalText(const NoteName& note) noexcept
{
    // The trailing space keeps the type name apart from the root even for a natural, so chordText
    // gives "C ma" as well as "Db m7".
    if (note.accidental > 0)
        return "# ";
    if (note.accidental < 0)
        return "b ";
    return " ";
}

} // namespace

void Chord::clear() noexcept
{
    *this = Chord{};
}

void Chord::setFromMenu(int rootCode, int chordCode) noexcept
{
    root.setFromBassCode(rootCode);
    // Clearing isUser makes typeIndex the chord's type again; a user name or user notes left in
    // the slot are no longer read by equals or chordText.
    isUser = false;
    const ChordCode code = ChordCode::fromCode(chordCode);
    setTypeByCode(code.family, code.level, code.sub);
}

void Chord::setTypeByCode(int family, int level, int sub) noexcept
{
    const int row = findChordType({family, level, sub});
    // A code triple that no row carries falls back to row 0, so after this call typeIndex always
    // names a table row.
    typeIndex = static_cast<std::int16_t>(row < 0 ? 0 : row);
}

bool Chord::setBass(int bassCode) noexcept
{
    return bass.setFromBassCode(bassCode);
}

bool Chord::equals(const Chord& other) const noexcept
{
    if (isUser != other.isUser || !root.equals(other.root) || !bass.equals(other.bass))
        return false;
    if (isUser)
        return std::ranges::equal(userNoteList(), other.userNoteList());
    return typeIndex == other.typeIndex && position.equals(other.position);
}

bool Chord::orderByRoot(const Chord& a, const Chord& b) noexcept
{
    return a.root.pitchClass() < b.root.pitchClass();
}

bool Chord::orderByName(const Chord& a, const Chord& b) noexcept
{
    // string_view compares bytes as unsigned char: plain byte order.
    return a.typeDisplayName() < b.typeDisplayName();
}

std::span<const std::int16_t> Chord::userNoteList() const noexcept
{
    // A negative count gives an empty span and a count past six is cut to six, so the span never
    // reads outside the array.
    const int count = std::clamp<int>(userNoteCount, 0, kMaxUserNotes);
    return {userNotes.data(), static_cast<std::size_t>(count)};
}

void Chord::setUserNotes(std::span<const std::int16_t> notes) noexcept
{
    const std::size_t count = std::min<std::size_t>(notes.size(), kMaxUserNotes);
    userNotes = {};
    std::copy_n(notes.begin(), count, userNotes.begin());
    userNoteCount = static_cast<std::int16_t>(count);
}

std::string_view Chord::typeDisplayName() const noexcept
{
    return isUser ? userName.view() : type().displayName;
}

std::string_view Chord::rootText() const noexcept
{
    return root.isNote() ? kRootTexts[static_cast<std::size_t>(root.letter)] : kNoRootText;
}

std::string Chord::slashText() const
{
    if (!bass.isNote() || bass.pitchClass() == root.pitchClass())
        return {};
    return "/" + std::string(kRootTexts[static_cast<std::size_t>(bass.letter)]);
}

std::string Chord::plainTypeName() const
{
    std::string name;
    for (char c : type().displayName)
        if (kMarkupChars.find(c) == std::string_view::npos)
            name += c;
    if (name.empty() || name == " ")
        return std::string(kMajorPlainName);
    return name;
}

std::string Chord::chordText() const
{
    if (!root.isNote())
        return std::string(kNoChordText);
    std::string text(rootText());
    text += accidentalText(root);
    if (isUser)
        text += userName.view();
    else
        text += plainTypeName();
    return text;
}

int Chord::staffStep() const noexcept
{
    if (!root.isNote() || typeIndex == kBassOnlyTypeIndex)
        return 0;
    if (!position.isNote())
        return kNoStaffStep;
    // Octave times seven plus letter counts diatonic steps; E of octave 5 is 5*7+2 = 37, so G of
    // octave 5 gives 35+4-37 = 2.
    return position.octave * 7 + position.letter - 37;
}

void Chord::spellPosition(int pitch) noexcept
{
    if (!root.isNote()) {
        position.setFromPitch(pitch);
        return;
    }
    const ChordType& t = type();
    const int interval = mod12(pitch - root.pitchClass());
    for (int i = 0; i < t.toneCount(); ++i) {
        const auto tone = static_cast<std::size_t>(i);
        // Tones are stored relative to kToneRoot, so subtracting it gives the tone's semitones
        // above the root, which are compared with the pitch's.
        if (mod12(t.tones[tone] - ChordType::kToneRoot) == interval) {
            // Degrees count from 1 at the root: for root E (letter 2) the third gives (3+2-1)%7 =
            // 4, the letter G, so a G# pitch keeps the letter G.
            const int letter = (t.degrees[tone] + root.letter - 1) % NoteName::kLetterCount;
            position.setFromPitchWithLetter(pitch, letter);
            return;
        }
    }
    position.setFromPitch(pitch);
}

void Chord::enharmonicChange() noexcept
{
    root.enharmonicChange();
    bass.enharmonicChange();
    if (isUser)
        position.enharmonicChange();
}

} // namespace ptx
