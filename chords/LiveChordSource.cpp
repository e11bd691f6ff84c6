/*
 * Builds the live guitar voicing from the keys held in the chord zone, according to the chord
 * source knob. update reduces the held notes to distinct keys, then either places a table shape
 * nearest the remembered top note, closes the keys into one octave, or loads them as they are, and
 * hands the result to guitarize. A successful update stores the voicing's top note in
 * rememberedTop_, which the next placement aims for until reset clears it. Any early return leaves
 * the voicing and the remembered top unchanged.
 */
#include "chords/LiveChordSource.h"

#include "chords/ChordRecognition.h"
#include "chords/ChordType.h"
#include "chords/Guitarization.h"
#include "chords/HeldKeys.h"
#include "chords/SingleFingerShapes.h"
#include "chords/VoicingKnobs.h"
#include "knobs/KnobSet.h"

#include <array>
#include <climits>
#include <cstdlib>

namespace ptx {
namespace {

// Non-negative remainder: mod12(-1) is 11, where -1 % 12 is -1.
int mod12(int v) noexcept { return ((v % 12) + 12) % 12; }

// The shapes a source chooses from, each an ascending list of notes over C.
struct ShapeList {
    // Fixed capacity: a row or type must not have more than ChordType::kMaxShapes shapes.
    std::array<std::span<const std::int16_t>, ChordType::kMaxShapes> shapes{};
    int count = 0;
};

ShapeList shapesOf(const SingleFingerShape& row) noexcept
{
    ShapeList list;
    for (int i = 0; i < row.shapeCount(); ++i)
        list.shapes[std::size_t(list.count++)] = row.shape(i);
    return list;
}

ShapeList shapesOf(const ChordType& type) noexcept
{
    ShapeList list;
    for (int i = 0; i < type.shapeCount(); ++i)
        list.shapes[std::size_t(list.count++)] = type.shape(i);
    return list;
}

struct Placement {
    std::span<const std::int16_t> shape;
    // Semitones added to every shape note to place it.
    int offset = 0;
};

void load(GuitarVoicing& voicing, std::span<const int> notes) noexcept
{
    voicing.clearWorking();
    for (int note : notes)
        voicing.addInput(note);
}

// The placement of the shapes nearest `aim`: every shape at every octave
// with its top between lowestTop and highestTop and its lowest note in
// range; the first shape wins a tie. Empty when none is in range.
Placement nearestPlacement(const ShapeList& shapes, int rootClass, int lowestTop, int highestTop, int aim,
    const GuitarRange& range) noexcept
{
    Placement best;
    int bestDistance = INT_MAX;
    for (int s = 0; s < shapes.count; ++s) {
        const auto shape = shapes.shapes[std::size_t(s)];
        const int topClass = mod12(shape.back() + rootClass);
        // Starts at the highest pitch not above highestTop with the shape's top class and steps
        // down an octave at a time: highestTop 72 and top class 7 give 72 minus mod12(65), which
        // is 67, then 55, and so on.
        for (int top = highestTop - mod12(highestTop - topClass); top >= lowestTop; top -= 12) {
            const int offset = top - shape.back();
            const int lowest = shape.front() + offset;
            // A placement is skipped when its lowest note would be negative or under what the
            // range allows for that top and note count.
            if (lowest < 0 || lowest < range.lowestAllowed(top, int(shape.size())))
                continue;
            // Strict comparison keeps the earlier find on a tie: the earlier shape, and within a
            // shape the higher octave.
            if (std::abs(top - aim) < bestDistance) {
                bestDistance = std::abs(top - aim);
                best = {shape, offset};
            }
        }
    }
    return best;
}

// The shapes a placing source chooses from, with the type and root they
// stand for; false when the keys name nothing.
bool shapesFor(int source, const HeldKeys& keys, ShapeList& shapes, GuitarizeRequest& request) noexcept
{
    if (source == chord_source::kSingleFinger) {
        // The single-finger row comes from the code of the held keys; the root class is taken from
        // the highest key.
        const SingleFingerShape* row = singleFingerShape(singleFingerCode(keys.list()));
        if (!row)
            return false;
        shapes = shapesOf(*row);
        request.type = &chordType(row->typeIndex);
        request.rootPitchClass = mod12(keys.highest());
        return true;
    }
    // The other placing sources read the keys as a root-position chord for both type and root.
    const std::optional<RecognisedChord> recognised = recogniseRootPosition(keys.list());
    if (!recognised)
        return false;
    request.type = &chordType(recognised->typeIndex);
    request.rootPitchClass = mod12(recognised->rootPitch);
    shapes = shapesOf(*request.type);
    return true;
}

// Source 5: the keys' type read over the lowest key, their notes closed into
// the octave under the highest key; the voicing rules spread them again.
void loadClosed(const HeldKeys& keys, GuitarVoicing& voicing, GuitarizeRequest& request) noexcept
{
    const std::optional<RecognisedChord> recognised = recogniseRootPosition(keys.list());
    // Unrecognised keys still load: the root class falls back to the lowest key and the type stays
    // null.
    request.rootPitchClass = mod12(recognised ? recognised->rootPitch : keys.lowest());
    request.type = recognised ? &chordType(recognised->typeIndex) : nullptr;
    std::array<bool, 12> taken{};
    voicing.clearWorking();
    for (int note : keys.list()) {
        // Each key moves to the nearest pitch at or under the highest key with its class: highest
        // 72 and key 50 give 72 minus 10, which is 62.
        const int closed = keys.highest() - mod12(keys.highest() - note);
        // Keys come highest first, so a repeated class is added once; later keys of that class add
        // nothing.
        if (!taken[std::size_t(mod12(closed))])
            voicing.addInput(closed);
        taken[std::size_t(mod12(closed))] = true;
    }
}

constexpr bool placesShapes(int source) noexcept
{
    return source == chord_source::kSingleFinger || source == chord_source::kRootPosition || source == 6;
}

constexpr int kClosedSource = 5;

} // namespace

int LiveChordSource::rememberedTop() const noexcept
{
    // Before any successful update, or after reset, placements aim at the lowest-top knob.
    return rememberedTop_ >= 0 ? rememberedTop_ : knobs_.value(knob::kPlayedShapeLowestTop);
}

bool LiveChordSource::update(std::span<const int> heldNotes, GuitarVoicing& voicing) noexcept
{
    const int source = knobs_.value(knob::kChordSource);
    const HeldKeys keys(heldNotes);
    // The chart source and an empty key set leave the voicing untouched.
    if (source == chord_source::kChart || keys.empty())
        return false;
    const GuitarRange range = GuitarRange::fromKnobs(knobs_);
    // Only the mode is set here; the branches below fill root and type.
    GuitarizeRequest request{source};

    if (placesShapes(source)) {
        ShapeList shapes;
        if (!shapesFor(source, keys, shapes, request))
            return false;
        const Placement placed = nearestPlacement(shapes, request.rootPitchClass,
            knobs_.value(knob::kPlayedShapeLowestTop), knobs_.value(knob::kPlayedShapeHighestTop), rememberedTop(),
            range);
        // An empty shape means no placement fit between the top knobs and the range.
        if (placed.shape.empty())
            return false;
        voicing.clearWorking();
        for (std::int16_t note : placed.shape)
            voicing.addInput(note + placed.offset);
    } else if (source == kClosedSource) {
        loadClosed(keys, voicing, request);
    } else {
        load(voicing, keys.list());
        // Notes go in as held, with the root class read from the lowest key and no type.
        request.rootPitchClass = mod12(keys.lowest());
    }

    guitarize(voicing, request, knobs_, range);
    // When guitarize writes no voice, nothing is remembered and false is returned.
    if (voicing.empty())
        return false;
    // The stored top becomes the aim of the next placement.
    rememberedTop_ = voicing.topPitch();
    voicing.remember();
    return true;
}

} // namespace ptx
