/*
 * Tests that chords are written and read in two encodings, a record form and a stream form. It
 * checks exact bytes, round trips, how the stream form finds a type by its code, the limits on
 * note lists and names, and that damaged or truncated input throws StreamError. After such a
 * failure the target chord must keep its stored fields. StoredChord writes the input field by
 * field, so each test can change one field and leave the rest valid.
 */
#include "platform/HexText.h"
#include "chords/ChordEncoding.h"
#include "platform/ByteStreams.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ptx {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::string hex(const Bytes& bytes) { return toHex(bytes); }

enum class Form { Record, Stream };

const char* formName(Form form) { return form == Form::Record ? "record" : "stream"; }

// Dispatches on the form to writeRecord or writeStream and returns the bytes produced.
Bytes encode(Form form, const Chord& chord)
{
    ByteArrayStream out;
    if (form == Form::Record)
        writeRecord(out, chord);
    else
        writeStream(out, chord);
    return out.bytes();
}

void decode(Form form, ByteStream& in, Chord& chord)
{
    if (form == Form::Record)
        readRecord(in, chord);
    else
        readStream(in, chord);
}

// Compares only the fields the encodings store; displayRect is checked separately by the
// round-trip test.
void expectSameStoredFields(const Chord& a, const Chord& b)
{
    EXPECT_TRUE(a.root.equals(b.root));
    EXPECT_TRUE(a.bass.equals(b.bass));
    EXPECT_TRUE(a.position.equals(b.position));
    EXPECT_EQ(a.isUser, b.isUser);
    EXPECT_EQ(a.typeIndex, b.typeIndex);
    EXPECT_EQ(a.userName.view(), b.userName.view());
    EXPECT_EQ(std::vector<int>(a.userNoteList().begin(), a.userNoteList().end()),
              std::vector<int>(b.userNoteList().begin(), b.userNoteList().end()));
}

Chord dbMinor7OverG()
{
    Chord chord;
    chord.setFromMenu(56002, 22104);
    chord.setBass(56010);
    chord.spellPosition(68);
    return chord;
}

Chord userChord()
{
    Chord chord;
    chord.setFromMenu(56006, 21103);
    chord.isUser = true;
    chord.userName.assign("ab");
    const std::int16_t notes[] = {52, 59, 64};
    chord.setUserNotes(notes);
    chord.position.setFromPitch(64);
    return chord;
}

Chord bassOnly()
{
    Chord chord;
    chord.setFromMenu(56010, 21101);
    chord.typeIndex = kBassOnlyTypeIndex;
    return chord;
}

TEST(ChordEncoding, RecordOfATableChordByteForByte)
{
    Chord chord;
    chord.setFromMenu(56002, 22104);
    // The record form writes its small fields as 16-bit values, as StoredChord::bytes does, so
    // this string is the exact expected layout.
    EXPECT_EQ(hex(encode(Form::Record, chord)),
              "2700"                      // type index 39
              "ffffffff0100000081ff0000"  // root Db, octave unset
              "000000000700000081ff0000"  // no bass
              "00000000070000000500" "0000"); // no position, octave 5
}

TEST(ChordEncoding, StreamOfAUserChordByteForByte)
{
    // In the stream form every field is 32-bit, and the user marker comes after the three notes
    // rather than first.
    EXPECT_EQ(hex(encode(Form::Stream, userChord())),
              "020000000000000081ffffff"    // root E, octave unset
              "070000000000000081ffffff"    // no bass
              "020000000000000005000000"    // position E5
              "ffffffff"                    // user chord
              "020000006162"                // name "ab"
              "03000000340000003b00000040000000" // notes 52 59 64
              "02000000");                  // derived from row 2
}

TEST(ChordEncoding, BothFormsRoundTrip)
{
    struct Case {
        const char* name;
        Chord chord;
        // The type index expected after reading may differ by form, so each case gives one value
        // per form.
        int recordType, streamType; // the type index read back
    };
    const Case cases[] = {
        {"table chord", dbMinor7OverG(), 39, 39},
        {"user chord", userChord(), 2, 2},
        {"bass-only chord", bassOnly(), kBassOnlyTypeIndex, 0}, // the stream form finds types by code
        {"no chord", Chord{}, 0, 0},
    };
    for (Form form : {Form::Record, Form::Stream})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(formName(form)) + ": " + c.name);
            ByteArrayStream in(encode(form, c.chord));
            Chord read;
            // Set beforehand so the later check shows decoding leaves this field alone.
            read.displayRect = {1, 2, 3, 4};
            decode(form, in, read);
            Chord expected = c.chord;
            expected.typeIndex = static_cast<std::int16_t>(form == Form::Record ? c.recordType : c.streamType);
            expectSameStoredFields(read, expected);
            EXPECT_EQ(read.displayRect, (DisplayRect{1, 2, 3, 4})); // not part of the encoding
            // The reader must consume exactly the bytes written, no more and no fewer.
            EXPECT_EQ(in.readPosition(), in.bytes().size());
        }
}

// A stored chord written field by field, so that each field can be damaged.
struct StoredChord {
    // -1 selects the user-chord layout; any other value takes the table-chord branch in bytes().
    int marker = -1; // -1 user chord, else type index
    int letter = 2, accidental = 0, octave = 5; // the root
    // Kept separate from name.size(), so a test can write a length that disagrees with the bytes
    // that follow.
    int nameLength = 2;
    std::string name = "ab";
    int noteCount = 3;
    std::vector<int> notes = {52, 59, 64};
    int typeIndex = 2;
    int family = 1, level = 1, sub = 1; // stream form of a table chord

    // The record form writes the marker first and each field as int16, with notes as accidental,
    // letter, int16 octave and a zero pad. The stream form writes every field as int32, with notes
    // as letter, accidental, octave, and puts the marker after the notes.
    Bytes bytes(Form form) const
    {
        ByteArrayStream out;
        const auto field = [&](int v) {
            if (form == Form::Record)
                out.writeInt16(static_cast<std::int16_t>(v));
            else
                out.writeInt32(v);
        };
        const auto note = [&](int l, int a, int o) {
            if (form == Form::Record) {
                out.writeInt32(a);
                out.writeInt32(l);
                out.writeInt16(static_cast<std::int16_t>(o));
                out.writeInt16(0);
            } else {
                out.writeInt32(l);
                out.writeInt32(a);
                out.writeInt32(o);
            }
        };
        if (form == Form::Record)
            field(marker);
        note(letter, accidental, octave);
        // The bass and position notes are fixed; only the root can be damaged.
        note(7, 0, -127);
        note(4, 1, 5);
        if (form == Form::Stream)
            field(marker);
        // A table chord ends here; only the stream form adds the three code fields.
        if (marker != -1) {
            if (form == Form::Stream) {
                field(family);
                field(level);
                field(sub);
            }
            return out.bytes();
        }
        // The user layout: name length, raw name bytes, note count, the notes, then the derived
        // type index.
        field(nameLength);
        out.write(name.data(), name.size());
        field(noteCount);
        for (int n : notes)
            field(n);
        field(typeIndex);
        return out.bytes();
    }
};

Chord readBack(Form form, const Bytes& bytes)
{
    ByteArrayStream in(bytes);
    Chord chord;
    decode(form, in, chord);
    return chord;
}

TEST(ChordEncoding, StreamFormFindsTheTypeByItsCode)
{
    struct Case {
        int marker, family, level, sub, typeIndex;
    };
    const Case cases[] = {
        {39, 2, 1, 4, 39}, // m7
        {0, 2, 1, 4, 39},  // the stored index is only a marker
        {39, 9, 1, 1, 0},  // family 9: major
        {5, 1, 1, 99, 0},
    };
    // With a marker of 0 the index still reads back as 39, so the stored marker does not decide
    // the type in this form; codes with no match give 0.
    for (const Case& c : cases) {
        StoredChord stored;
        stored.marker = c.marker;
        stored.family = c.family;
        stored.level = c.level;
        stored.sub = c.sub;
        EXPECT_EQ(readBack(Form::Stream, stored.bytes(Form::Stream)).typeIndex, c.typeIndex)
            << c.family << c.level << c.sub;
    }
}

TEST(ChordEncoding, LongNoteListsAreCutAtSixAndTheStreamStaysAligned)
{
    for (Form form : {Form::Record, Form::Stream}) {
        SCOPED_TRACE(formName(form));
        StoredChord stored;
        // Eight notes with a count of 8: the reader must keep six yet read past all eight and the
        // derived type index. Only then is the trailing byte the next one read.
        stored.notes = {40, 45, 50, 55, 59, 64, 67, 71};
        stored.noteCount = 8;
        stored.typeIndex = 39;
        Bytes bytes = stored.bytes(form);
        bytes.push_back(0x5A); // whatever follows the chord
        ByteArrayStream in(bytes);
        Chord chord;
        decode(form, in, chord);
        EXPECT_EQ(std::vector<int>(chord.userNoteList().begin(), chord.userNoteList().end()),
                  (std::vector<int>{40, 45, 50, 55, 59, 64}));
        EXPECT_EQ(chord.typeIndex, 39);
        EXPECT_EQ(in.readUInt8(), 0x5A);
    }
}

TEST(ChordEncoding, NamesEndAtAZeroByteAndMayFillTheirBound)
{
    for (Form form : {Form::Record, Form::Stream}) {
        SCOPED_TRACE(formName(form));
        StoredChord stored;
        // An embedded zero ends the name even though the length says 5.
        stored.name = std::string("ab\0cd", 5);
        stored.nameLength = 5;
        EXPECT_EQ(readBack(form, stored.bytes(form)).userName.view(), "ab");

        // A name of exactly the stored bound must be kept whole, with no terminator in the bytes.
        stored.name = std::string(kMaxStoredUserNameLength, 'x');
        stored.nameLength = kMaxStoredUserNameLength;
        EXPECT_EQ(readBack(form, stored.bytes(form)).userName.view(), stored.name);
    }
}

TEST(ChordEncoding, HostileChordsAreRejectedAndLeaveTheTargetAlone)
{
    // Each damage sets one field just past its accepted range, on the low side and on the high
    // side. For example, a marker of -2 is rejected while -1 is the user marker.
    const std::pair<const char*, std::function<void(StoredChord&)>> damages[] = {
        {"type index 68", [](StoredChord& s) { s.marker = 68; }},
        {"type index -2", [](StoredChord& s) { s.marker = -2; }},
        {"letter 8", [](StoredChord& s) { s.letter = 8; }},
        {"letter -1", [](StoredChord& s) { s.letter = -1; }},
        {"accidental 2", [](StoredChord& s) { s.accidental = 2; }},
        {"accidental -2", [](StoredChord& s) { s.accidental = -2; }},
        {"octave 128", [](StoredChord& s) { s.octave = 128; }},
        {"octave -128", [](StoredChord& s) { s.octave = -128; }},
        {"name length -1", [](StoredChord& s) { s.nameLength = -1; }},
        {"name length 256", [](StoredChord& s) { s.nameLength = 256; }},
        {"note count -1", [](StoredChord& s) { s.noteCount = -1; }},
        {"note count 129", [](StoredChord& s) { s.noteCount = 129; }},
        {"note 128", [](StoredChord& s) { s.notes[1] = 128; }},
        {"note -1", [](StoredChord& s) { s.notes[0] = -1; }},
        {"derived type 68", [](StoredChord& s) { s.typeIndex = 68; }},
        {"derived type -1", [](StoredChord& s) { s.typeIndex = -1; }},
    };
    const Chord before = dbMinor7OverG();
    for (Form form : {Form::Record, Form::Stream})
        for (const auto& [name, damage] : damages) {
            SCOPED_TRACE(std::string(formName(form)) + ": " + name);
            StoredChord stored;
            damage(stored);
            ByteArrayStream in(stored.bytes(form));
            // The target starts as a full table chord, so any partial write from the failed read
            // would show in the comparison.
            Chord target = before;
            EXPECT_THROW(decode(form, in, target), StreamError);
            expectSameStoredFields(target, before);
        }
}

TEST(ChordEncoding, EveryTruncationIsAnErrorAndLeavesTheTargetAlone)
{
    const Chord before = dbMinor7OverG();
    for (Form form : {Form::Record, Form::Stream})
        for (const Chord& chord : {userChord(), dbMinor7OverG()}) {
            const Bytes whole = encode(form, chord);
            // Every strict prefix, from zero bytes up to one byte short, must throw. The target
            // must stay unchanged at each cut.
            for (std::size_t size = 0; size < whole.size(); ++size) {
                SCOPED_TRACE(::testing::Message() << formName(form) << " cut at " << size);
                ByteArrayStream in(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)));
                Chord target = before;
                EXPECT_THROW(decode(form, in, target), StreamError);
                expectSameStoredFields(target, before);
            }
        }
}

} // namespace
} // namespace ptx
