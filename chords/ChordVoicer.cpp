#include "chords/ChordVoicer.h"

#include "chords/Chord.h"
#include "chords/Guitarization.h"
#include "chords/VoicingKnobs.h"
#include "knobs/KnobSet.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace ptx {
namespace {

int mod12(int v) noexcept { return ((v % 12) + 12) % 12; }
int floorOctave(int pitch) noexcept { return pitch - mod12(pitch); }

// The search for an acceptable position (step by step in voiceTableChord).
// A downward search gives up this far under its first candidate.
constexpr int kDownwardSearchDepth = 24;
// Restarts at direction 0: one after a downward search ran out, one after a
// position outside the allowed tops. A third phase would repeat the second.
constexpr int kMostRestarts = 2;
// Within one phase every candidate lies strictly above (or below) the one
// before, and candidates outside 0..127 end the phase, so a phase has at most
// about 150 steps and the search at most three phases. The cap only guards
// that reasoning.
constexpr int kMostSearchSteps = 512;

constexpr int kMostTargetPitch = 127;

int sanitisedTarget(int target) noexcept
{
    return target < 0 ? -1 : std::min(target, kMostTargetPitch);
}

struct BassRequest {
    int pitch = -1;
    BassMark mark = BassMark::None;
};

// Step 5: the slash bass, or the root for a root-bass type, placed from the
// bass floor up, and no further than the voicing range under the top.
BassRequest bassFor(const Chord& chord, int top, const GuitarRange& range) noexcept
{
    const int rootClass = chord.root.pitchClass();
    const bool slash = chord.bass.isNote() && chord.bass.pitchClass() != rootClass;
    if (!slash && !chord.type().rootBass)
        return {};
    const int pitchClass = slash ? chord.bass.pitchClass() : rootClass;
    int bass = floorOctave(range.bassFloor) + pitchClass;
    if (bass < range.bassFloor)
        bass += 12;
    while (bass < top - range.range)
        bass += 12;
    return {bass, slash ? BassMark::SlashBass : BassMark::ChordBass};
}

// Step 7: where the root sounds. The lowest voice (the bass included) when it
// is the root, else the lowest voice that is, else the root placed at or
// under the second lowest voice.
int rootPitchOf(const GuitarVoicing& v, int rootClass) noexcept
{
    for (int i = v.voiceCount - 1; i >= 0; --i)
        if (mod12(v.voices[std::size_t(i)].pitch) == rootClass)
            return v.voices[std::size_t(i)].pitch;
    const int second = v.voices[std::size_t(std::max(0, v.voiceCount - 2))].pitch;
    const int placed = second - mod12(second - rootClass);
    return placed < 0 ? rootClass : placed;
}

bool allowedTop(int top, int target, int direction, const PositionSettings& settings) noexcept
{
    return top >= settings.upperVoiceLowest && top <= 127 && (top - target) * direction >= 0;
}

void respellNote(NoteName& note, int pitch, bool wasFlat) noexcept
{
    note.setFromPitch(pitch);
    if (wasFlat)
        note.enharmonicChange();
}

} // namespace

void ChordVoicer::voiceChord(Chord& chord, int direction, int target) noexcept
{
    working_.clearWorking();
    accepted_ = true;
    direction = std::clamp(direction, -1, 1);
    target = sanitisedTarget(target);
    if (chord.root.isNote() && chord.isUser)
        voiceUserChord(chord, direction, target);
    else if (chord.root.isNote())
        voiceTableChord(chord, direction, target);
    finish(chord); // a no-chord keeps the empty voicing
}

void ChordVoicer::voiceNear(Chord& chord, const Chord& previous) noexcept
{
    const bool self = &previous == &chord;
    if (!self && !previous.voicing.empty())
        working_.previous = previous.voicing.snapshot(); // lead the voices on from there
    const int target = self || chord.isUser ? -1 : previous.position.absolutePitch();
    voiceChord(chord, 0, target);
}

void ChordVoicer::positionUp(Chord& chord) noexcept
{
    if (chord.root.isNote() && !chord.isUser)
        voiceChord(chord, +1, chord.position.absolutePitch());
}

void ChordVoicer::positionDown(Chord& chord) noexcept
{
    if (chord.root.isNote() && !chord.isUser)
        voiceChord(chord, -1, chord.position.absolutePitch());
}

std::int32_t ChordVoicer::knobChanges() const noexcept
{
    return knobs_.changeCount();
}

void ChordVoicer::refresh(Chord& chord) noexcept
{
    voiceChord(chord, 0, chord.position.absolutePitch());
}

int ChordVoicer::stringsBelow(int top) const noexcept
{
    return GuitarRange::fromKnobs(knobs_).stringsBelow(top, working_.voiceCount);
}

void ChordVoicer::build(const Chord& chord, const ShapeChoice& choice, const GuitarRange& range) noexcept
{
    working_.clearWorking();
    const ChordType& type = chord.type();
    const auto shape = type.shape(choice.shape);
    const int offset = choice.top - shape.back();
    for (std::int16_t note : shape)
        working_.addInput(note + offset); // notes outside 0..127 are left out
    const BassRequest bass = bassFor(chord, choice.top, range);
    const GuitarizeRequest request{chord_source::kChart, bass.pitch, bass.mark, chord.root.pitchClass(), &type};
    guitarize(working_, request, knobs_, range);
}

bool ChordVoicer::passesAcceptance(const Chord& chord, const GuitarRange& range) const noexcept
{
    const int voices = working_.voiceCount;
    if (knobs_.value(knob::kThreeVoicesTest) && voices < 3 && chord.typeIndex != kBassOnlyTypeIndex)
        return false;
    if (knobs_.value(knob::kStringsFitTest) && voices > range.stringsBelow(working_.topPitch(), voices))
        return false;
    if (knobs_.value(knob::kSpanTest) && voices >= 3 && voices <= 6
        && working_.topPitch() - working_.lowestPitch() < minimumSpan(voices))
        return false;
    return voices > 0;
}

// The search (steps 2, 3, 8 and 9). It ends because every phase moves the
// candidate strictly in one direction and ends outside the allowed tops or
// too deep under the first candidate, at most kMostRestarts restarts begin a
// new phase, and kMostSearchSteps caps it all. When no candidate passes, the
// first one built — the nearest to the target — is kept.
void ChordVoicer::voiceTableChord(Chord& chord, int direction, int target) noexcept
{
    const PositionSettings settings = PositionSettings::fromKnobs(knobs_);
    const GuitarRange range = GuitarRange::fromKnobs(knobs_);
    const ChordType& type = chord.type();
    const int rootClass = chord.root.pitchClass();

    ShapeChoice first;
    int restarts = 0;
    int t = target;
    for (int step = 0; step < kMostSearchSteps; ++step) {
        const ShapeChoice choice = selectShape(type, rootClass, direction, t, settings);
        if (choice.shape < 0)
            break;
        if (!allowedTop(choice.top, effectiveTarget(t, settings), direction, settings)) {
            if (direction == 0 || restarts == kMostRestarts)
                break;
            direction = 0; // back to the nearest position from the same target
            ++restarts;
            continue;
        }
        build(chord, choice, range);
        if (first.shape < 0)
            first = choice;
        if (passesAcceptance(chord, range)) {
            respellTableChord(chord);
            return;
        }
        if (direction >= 0) {
            direction = +1;
            t = choice.top;
        } else if (choice.top > first.top - kDownwardSearchDepth) {
            t = choice.top;
        } else if (restarts < kMostRestarts) {
            direction = 0;
            t = target;
            ++restarts;
        } else {
            break;
        }
    }

    accepted_ = false;
    if (first.shape < 0) {
        // No allowed top at all (the lowest allowed top lies above every
        // position of the type): the nearest position, moved into MIDI range.
        first = selectShape(type, rootClass, 0, target, settings);
        while (first.top > 127)
            first.top -= 12;
    }
    if (first.shape < 0)
        return;
    build(chord, first, range);
    respellTableChord(chord);
}

void ChordVoicer::respellTableChord(Chord& chord) noexcept
{
    if (working_.empty())
        return;
    const int rootClass = chord.root.pitchClass();
    const int rootPitch = rootPitchOf(working_, rootClass);
    working_.rootPitch = std::int16_t(rootPitch);
    respellNote(chord.root, rootPitch, chord.root.accidental < 0);
    if (chord.typeIndex == kBassOnlyTypeIndex)
        working_.voices[0].pitch = std::int16_t(rootPitch);
    chord.spellPosition(working_.topPitch());

    // A slash bass takes the octave it sounds in; a bass added for the chord
    // (the root of a root-bass type, the root split off a wide shape) is no
    // slash bass, so the chord keeps none.
    const bool slashBass = std::any_of(working_.voices.begin(), working_.voices.begin() + working_.voiceCount,
        [](const VoicedNote& v) { return v.bassMark == BassMark::SlashBass; });
    if (slashBass)
        respellNote(chord.bass, working_.bassPitch, chord.bass.accidental < 0);
    else if (chord.bass.isNote() && chord.bass.pitchClass() == rootClass && chord.type().rootBass)
        chord.bass = NoteName{};
}

// ---- user chords ----------------------------------------------------------

namespace {

// The user's notes, highest first, with the two inversions.
struct Inversions {
    std::array<int, Chord::kMaxUserNotes> notes{};
    int count = 0;

    int top() const noexcept { return notes[0]; }
    int lowest() const noexcept { return notes[std::size_t(count - 1)]; }

    // The lowest note to the nearest pitch of its class above the top.
    bool up() noexcept
    {
        const int moved = top() + 1 + mod12(lowest() - top() - 1);
        if (moved > 127)
            return false;
        std::rotate(notes.begin(), notes.begin() + count - 1, notes.begin() + count);
        notes[0] = moved;
        return true;
    }
    // The top note to the nearest pitch of its class under the lowest.
    bool down() noexcept
    {
        const int moved = lowest() - 1 - mod12(lowest() - 1 - top());
        if (moved < 0)
            return false;
        std::rotate(notes.begin(), notes.begin() + 1, notes.begin() + count);
        notes[std::size_t(count - 1)] = moved;
        return true;
    }
    bool invert(int direction) noexcept { return direction > 0 ? up() : down(); }

    // Inverts toward `target` and stops where the top lies nearest to it.
    // Every inversion moves the top strictly one way, inside 0..127.
    void toward(int target, int direction) noexcept
    {
        while (top() < target) {
            const int before = top();
            if (!up())
                break;
            if (std::abs(before - target) < std::abs(top() - target)) {
                down();
                break;
            }
        }
        while (top() > target) {
            const int before = top();
            if (!down())
                break;
            if (std::abs(before - target) < std::abs(top() - target)) {
                up();
                break;
            }
        }
        if (top() == target && direction != 0)
            invert(direction);
    }
};

Inversions userNotesOf(const Chord& chord) noexcept
{
    Inversions inv;
    for (std::int16_t note : chord.userNoteList())
        if (note >= 0 && note <= 127)
            inv.notes[std::size_t(inv.count++)] = note;
    // Highest first; at most six notes, so a plain insertion sort.
    for (int i = 1; i < inv.count; ++i)
        for (int k = i; k > 0 && inv.notes[std::size_t(k - 1)] < inv.notes[std::size_t(k)]; --k)
            std::swap(inv.notes[std::size_t(k - 1)], inv.notes[std::size_t(k)]);
    return inv;
}

int userRootPitch(const Inversions& inv, int rootClass, bool ownBass) noexcept
{
    const int lowest = inv.lowest();
    const int second = inv.notes[std::size_t(std::max(0, inv.count - 2))];
    int root = floorOctave(lowest) + rootClass;
    if (mod12(lowest) == rootClass)
        root = lowest;
    else if (mod12(second) == rootClass)
        root = second;
    if (!ownBass)
        while (root >= second && root - 12 >= 0)
            root -= 12;
    return root;
}

} // namespace

void ChordVoicer::voiceUserChord(Chord& chord, int direction, int target) noexcept
{
    Inversions inv = userNotesOf(chord);
    if (inv.count == 0)
        return;
    if (target >= 0)
        inv.toward(target, direction);

    const int rootClass = chord.root.pitchClass();
    const bool ownBass = chord.bass.isNote() && chord.bass.pitchClass() != rootClass;
    const int rootPitch = userRootPitch(inv, rootClass, ownBass);

    for (int i = 0; i < inv.count; ++i)
        working_.addInput(inv.notes[std::size_t(i)]);
    GuitarizeRequest request{chord_source::kStraight};
    request.rootPitchClass = rootClass; // for the alternating bass; notes as played stay as they are
    guitarize(working_, request, knobs_, GuitarRange::fromKnobs(knobs_));
    working_.rootPitch = std::int16_t(rootPitch);

    respellNote(chord.root, rootPitch, chord.root.accidental < 0);
    if (!ownBass)
        chord.bass = NoteName{};
    respellNote(chord.position, working_.topPitch(), chord.position.accidental < 0);
}

void ChordVoicer::finish(Chord& chord) noexcept
{
    std::array<std::int16_t, Chord::kMaxUserNotes> pitches{};
    const int count = std::min<int>(working_.voiceCount, Chord::kMaxUserNotes);
    for (int i = 0; i < count; ++i)
        pitches[std::size_t(i)] = working_.voices[std::size_t(i)].pitch;
    chord.setUserNotes({pitches.data(), std::size_t(count)});
    if (!working_.empty())
        working_.remember();
    working_.clearUnused();
    chord.voicing = working_;
}

} // namespace ptx
