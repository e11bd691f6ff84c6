/*
 * Reads and writes the record and stream forms of one chord over a ByteStream. Each reader fills a
 * fresh Chord and range-checks fields through checked(), which throws StreamError naming the form,
 * the field, the value and its bounds. Only after the last field is read does assignStoredFields
 * copy into the caller's chord, so a throw leaves the target untouched. Writers mark a user chord
 * with -1 and append the type index it was derived from; a table chord's index goes through
 * storedTypeIndex, so an index outside the table is written as row 0.
 */
#include "chords/ChordEncoding.h"

#include <string>
#include <vector>

namespace ptx {
namespace {

// Stands where a type index goes to mark a user chord; the readers accept it as the low end of the
// type index range.
constexpr int kUserMarker = -1;
constexpr int kMinOctave = NoteName::kOctaveUnset;
constexpr int kMaxOctave = 127;

// Where a value came from, for the error text: "chord record" or "chord stream".
using FormName = const char*;

[[noreturn]] void fail(FormName form, const std::string& what)
{
    throw StreamError(std::string(form) + ": " + what);
}

int checked(FormName form, const char* field, int value, int low, int high)
{
    // The text reads, for example, "chord stream: accidental 2 out of range -1..1".
    if (value < low || value > high)
        fail(form, std::string(field) + " " + std::to_string(value) + " out of range " + std::to_string(low) +
                       ".." + std::to_string(high));
    return value;
}

NoteName checkedNote(FormName form, int letter, int accidental, int octave)
{
    NoteName note;
    // kNoLetter is the upper bound, so a stored note without a letter, as for no root or no bass,
    // reads back.
    note.letter = checked(form, "letter", letter, 0, NoteName::kNoLetter);
    note.accidental = checked(form, "accidental", accidental, -1, 1);
    note.octave = static_cast<std::int16_t>(checked(form, "octave", octave, kMinOctave, kMaxOctave));
    return note;
}

// The name is exactly `length` stored bytes; like a terminated string it
// ends at a zero byte if one comes first.
UserChordName readName(ByteStream& in, int length)
{
    // The buffer holds all `length` bytes so the stream moves past all of them even when a zero
    // byte ends the name early; c_str then stops the view at that zero.
    std::string bytes(static_cast<std::size_t>(length), '\0');
    in.readExact(bytes.data(), bytes.size());
    return UserChordName(std::string_view(bytes.c_str()));
}

// Reads `count` stored notes through `readOne`, keeps the first
// Chord::kMaxUserNotes (each a MIDI note) and consumes the rest unseen, so
// the stream stays aligned on the next field.
template <typename ReadOne>
void readNotes(FormName form, int count, Chord& chord, ReadOne readOne)
{
    std::vector<std::int16_t> kept;
    // Every stored note is read so that the next field lines up, but only the first six are
    // range-checked and kept; with a count of 9 the last three are read and dropped.
    for (int i = 0; i < count; ++i) {
        const int note = readOne();
        if (i < Chord::kMaxUserNotes)
            kept.push_back(static_cast<std::int16_t>(checked(form, "user note", note, 0, 127)));
    }
    chord.setUserNotes(kept);
}

// Every field the forms carry; displayRect and voicing stay with the target.
void assignStoredFields(const Chord& from, Chord& to)
{
    to.root = from.root;
    to.bass = from.bass;
    to.position = from.position;
    to.isUser = from.isUser;
    to.typeIndex = from.typeIndex;
    to.userName = from.userName;
    to.userNoteCount = from.userNoteCount;
    to.userNotes = from.userNotes;
}

// --- record form ---

constexpr FormName kRecord = "chord record";

void writeNoteRecord(ByteStream& out, const NoteName& note)
{
    // The record form stores the accidental before the letter and the stream form the letter
    // first; each reader must keep the order of its writer.
    out.writeInt32(note.accidental);
    out.writeInt32(note.letter);
    out.writeInt16(note.octave);
    out.writeInt16(0); // spare
}

NoteName readNoteRecord(ByteStream& in)
{
    const int accidental = in.readInt32();
    const int letter = in.readInt32();
    const int octave = in.readInt16();
    in.skip(2);
    return checkedNote(kRecord, letter, accidental, octave);
}

// --- stream form ---

constexpr FormName kStream = "chord stream";

void writeNoteStream(ByteStream& out, const NoteName& note)
{
    out.writeInt32(note.letter);
    out.writeInt32(note.accidental);
    out.writeInt32(note.octave);
}

NoteName readNoteStream(ByteStream& in)
{
    const int letter = in.readInt32();
    const int accidental = in.readInt32();
    const int octave = in.readInt32();
    return checkedNote(kStream, letter, accidental, octave);
}

// A damaged type index is stored as the major triad rather than written out
// as a value no reader would accept.
std::int16_t storedTypeIndex(const Chord& chord) noexcept
{
    return chord.typeIndex >= 0 && chord.typeIndex < kChordTypeCount ? chord.typeIndex : std::int16_t{0};
}

int typeIndexOrUser(FormName form, int value)
{
    return checked(form, "type index", value, kUserMarker, kChordTypeCount - 1);
}

} // namespace

void writeRecord(ByteStream& out, const Chord& chord)
{
    out.writeInt16(chord.isUser ? std::int16_t{kUserMarker} : storedTypeIndex(chord));
    writeNoteRecord(out, chord.root);
    writeNoteRecord(out, chord.bass);
    writeNoteRecord(out, chord.position);
    if (!chord.isUser)
        return;
    const std::string_view name = chord.userName.view();
    out.writeInt16(static_cast<std::int16_t>(name.size()));
    out.write(name.data(), name.size());
    const auto notes = chord.userNoteList();
    out.writeInt16(static_cast<std::int16_t>(notes.size()));
    for (std::int16_t note : notes)
        out.writeInt16(note);
    // The derived type index comes after the notes, so a reader reaches it only once it knows the
    // note count.
    out.writeInt16(storedTypeIndex(chord));
}

void readRecord(ByteStream& in, Chord& chord)
{
    Chord read;
    const int marker = typeIndexOrUser(kRecord, in.readInt16());
    read.root = readNoteRecord(in);
    read.bass = readNoteRecord(in);
    read.position = readNoteRecord(in);
    read.isUser = marker == kUserMarker;
    if (read.isUser) {
        // The length is checked before any name byte is read, so an oversized length never sizes
        // the buffer past the name capacity.
        read.userName = readName(in, checked(kRecord, "name length", in.readInt16(), 0, kMaxStoredUserNameLength));
        const int count = checked(kRecord, "note count", in.readInt16(), 0, kMaxStoredUserNotes);
        readNotes(kRecord, count, read, [&] { return in.readInt16(); });
        read.typeIndex = static_cast<std::int16_t>(
            checked(kRecord, "user chord type index", in.readInt16(), 0, kChordTypeCount - 1));
    } else {
        // A table chord's type is the marker itself, already checked to 0..kChordTypeCount-1,
        // since -1 took the other branch.
        read.typeIndex = static_cast<std::int16_t>(marker);
    }
    assignStoredFields(read, chord);
}

void writeStream(ByteStream& out, const Chord& chord)
{
    writeNoteStream(out, chord.root);
    writeNoteStream(out, chord.bass);
    writeNoteStream(out, chord.position);
    // The index is written for a table chord too, but readStream only uses it to tell a user chord
    // from a table chord.
    out.writeInt32(chord.isUser ? kUserMarker : storedTypeIndex(chord));
    if (chord.isUser) {
        const std::string_view name = chord.userName.view();
        out.writeInt32(static_cast<std::int32_t>(name.size()));
        out.write(name.data(), name.size());
        const auto notes = chord.userNoteList();
        out.writeInt32(static_cast<std::int32_t>(notes.size()));
        for (std::int16_t note : notes)
            out.writeInt32(note);
        out.writeInt32(storedTypeIndex(chord));
        return;
    }
    // The family, level and sub let readStream find the row by code rather than by index; a row
    // that shares its code with an earlier row reads back as that earlier row.
    const ChordType& type = chord.type();
    out.writeInt32(type.family);
    out.writeInt32(type.level);
    out.writeInt32(type.sub);
}

void readStream(ByteStream& in, Chord& chord)
{
    Chord read;
    read.root = readNoteStream(in);
    read.bass = readNoteStream(in);
    read.position = readNoteStream(in);
    // For a table chord the stored index is only a marker: the type is found
    // again by its family, level and sub.
    read.isUser = typeIndexOrUser(kStream, in.readInt32()) == kUserMarker;
    if (read.isUser) {
        read.userName = readName(in, checked(kStream, "name length", in.readInt32(), 0, kMaxStoredUserNameLength));
        const int count = checked(kStream, "note count", in.readInt32(), 0, kMaxStoredUserNotes);
        readNotes(kStream, count, read, [&] { return in.readInt32(); });
        read.typeIndex = static_cast<std::int16_t>(
            checked(kStream, "user chord type index", in.readInt32(), 0, kChordTypeCount - 1));
    } else {
        // These three values are not range-checked here: setTypeByCode maps any triple no row
        // carries to row 0.
        const int family = in.readInt32();
        const int level = in.readInt32();
        const int sub = in.readInt32();
        read.setTypeByCode(family, level, sub);
    }
    assignStoredFields(read, chord);
}

} // namespace ptx
