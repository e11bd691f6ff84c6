#include "chords/RevoiceMemo.h"

namespace ptx {
namespace {

bool sameName(const NoteName& a, const NoteName& b) noexcept
{
    return a.accidental == b.accidental && a.letter == b.letter && a.octave == b.octave;
}

// Everything of a chord the voicer may read; the display rectangle is the
// chart view's and plays no part.
bool sameRequest(const Chord& a, const Chord& b) noexcept
{
    return sameName(a.root, b.root) && sameName(a.bass, b.bass) && sameName(a.position, b.position)
        && a.isUser == b.isUser && a.typeIndex == b.typeIndex && a.userName == b.userName
        && a.userNoteCount == b.userNoteCount && a.userNotes == b.userNotes && a.voicing == b.voicing;
}

} // namespace

const RevoiceMemo::Entry* RevoiceMemo::find(
    const Chord& chord, const ChordVoicer::Carry& carry, std::int32_t knobChanges) const noexcept
{
    for (const Entry& entry : entries_)
        if (entry.used && entry.knobChanges == knobChanges && entry.carry == carry && sameRequest(entry.before, chord))
            return &entry;
    return nullptr;
}

} // namespace ptx
