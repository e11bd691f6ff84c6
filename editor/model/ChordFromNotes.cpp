/*
 * Builds the Chord values for chords that arrive from outside the menus: a user chord made from a
 * played note set at the cursor, and a chord rebuilt from a message. nextUserChordName scans the
 * chart's chords for the largest "user<N>". userChordFromNotes calls it when the slot has no name
 * worth keeping. Both functions only read the chart.
 */
#include "editor/model/ChordFromNotes.h"

#include "song/ChartData.h"

#include <algorithm>
#include <charconv>

namespace ptx::editor {

namespace {

// N of "user<N>", -1 for any other name.
long userNumber(std::string_view name)
{
    constexpr std::string_view kPrefix = "user";
    // The name must be longer than the prefix, so "user" alone gives -1.
    if (name.size() <= kPrefix.size() || name.substr(0, kPrefix.size()) != kPrefix)
        return -1;
    const std::string_view digits = name.substr(kPrefix.size());
    // Checking every character first rejects names such as "user12a" or "user+3", which from_chars
    // would otherwise read as 12 or reject only by chance.
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    long n = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // A digit run too long for a long gives an out-of-range error and counts as -1.
    return error == std::errc() ? n : -1; // too many digits to count: not counted
}

void spellFlat(NoteName& note) noexcept
{
    // Only sharp notes are respelled; naturals and flats stay as they are.
    if (note.accidental > 0)
        note.enharmonicChange();
}

} // namespace

std::string nextUserChordName(const ChartData& chart)
{
    // Starting at 0 means a chart without numbered user chords yields "user1", and the -1 of other
    // names never wins; with user3 and user10 present the result is "user11".
    long largest = 0;
    for (const ChordEntry& entry : chart.chords())
        if (entry.chord.isUser)
            largest = std::max(largest, userNumber(entry.chord.userName.view()));
    return "user" + std::to_string(largest + 1);
}

Chord userChordFromNotes(const ChartData& chart, ChartPosition cursor, const MailChord& notes, bool sharps)
{
    const ChordEntry* inForce = chart.chordAt(cursor);
    // The chord in force may start before the cursor; copying it keeps its type and other fields
    // under the new notes.
    Chord chord = inForce != nullptr ? inForce->chord : Chord{};
    // The old root is kept because the root is overwritten below but decides the flat spelling.
    const Chord was = chord;
    const bool startsHere = inForce != nullptr && inForce->position == cursor;
    if (!(startsHere && chord.isUser)) {
        if (startsHere && chord.root.isNote())
            chord.userName.assign(chord.plainTypeName());
        else
            chord.userName.assign(nextUserChordName(chart));
    }
    chord.isUser = true;
    // Clamping to the array size keeps a noteCount larger than the storage from reading past it.
    const std::size_t count = std::min<std::size_t>(notes.noteCount, notes.notes.size());
    chord.setUserNotes({notes.notes.data(), count});
    chord.root = notes.root;
    chord.bass = notes.bass;
    if (!chord.bass.isNote())
        chord.bass.letter = NoteName::kNoLetter;
    const auto highest = std::max_element(notes.notes.begin(), notes.notes.begin() + std::ptrdiff_t(count));
    // An empty note set passes -1; for notes {60, 64, 67} the position is 67.
    chord.position.setFromPitch(count > 0 ? *highest : -1);
    // A flat old root forces flats; a natural one does so only with sharps off; a slot without a
    // chord (root not a note) keeps the notes as given.
    const bool flats = was.root.accidental < 0 || (was.root.isNote() && was.root.accidental == 0 && !sharps);
    if (flats) {
        spellFlat(chord.root);
        spellFlat(chord.bass);
        spellFlat(chord.position);
    }
    return chord;
}

Chord chordFromMail(const MailChord& mail) noexcept
{
    Chord chord;
    chord.root = mail.root;
    chord.bass = mail.bass;
    chord.position = mail.position;
    chord.typeIndex = mail.typeIndex;
    chord.isUser = mail.isUser;
    if (chord.isUser) {
        // The message carries no name, so every user chord comes back named "user".
        chord.userName.assign("user");
        chord.setUserNotes({mail.notes.data(), std::min<std::size_t>(mail.noteCount, mail.notes.size())});
    }
    return chord;
}

} // namespace ptx::editor
