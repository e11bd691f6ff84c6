/*
 * Turns the active inputs of a GuitarVoicing into its written voices, one per string, plus an
 * optional bass, following the request's source and the knobs. guitarize first clears every output
 * and input mapping, then gathers the active inputs into a VoiceStack whose index 0 is the top
 * voice and last index the lowest. It then picks a bass, may split the lowest voice off a wide
 * voicing, and, unless the source is straight, runs the voicing rules and the bass floor.
 * writeVoices lays voices and bass onto strings and points each input at its voice, and an
 * alternate bass is placed last when the root class is known.
 */
#include "chords/Guitarization.h"

#include "chords/AlternateBass.h"
#include "chords/ChordTones.h"
#include "chords/ChordType.h"
#include "chords/Fretboard.h"
#include "chords/VoiceStack.h"
#include "chords/VoicingKnobs.h"
#include "chords/VoicingRules.h"
#include "knobs/KnobSet.h"

#include <algorithm>

namespace ptx {
namespace {

// A voicing wider than this gives up its lowest voice as a separate bass: no
// hand spans it, and the lowest note of such a shape is a bass anyway.
constexpr int kWidestGrip = 16;
// With five voices the joined bass makes six written voices; with six the bass is left out.
constexpr int kMostVoicesWithBass = 5; // the bass joins only a voicing of fewer than six

bool onlyPassedBassCounts(int mode) noexcept
{
    return mode == chord_source::kChart || mode == chord_source::kSingleFinger
        || mode == chord_source::kRootPosition || mode == 6;
}

VoiceStack voicesFromInputs(const GuitarVoicing& voicing) noexcept
{
    VoiceStack stack;
    for (int i = 0; i < voicing.inputCount; ++i) {
        const VoicingInput& input = voicing.inputs[std::size_t(i)];
        // The input index is kept as the voice's source so writeVoices can map each voice back to
        // its input; inactive inputs keep mappedVoice at -1.
        if (input.active)
            stack.insert({input.pitch, i}); // a repeated pitch sounds once
    }
    return stack;
}

struct Bass {
    int pitch = -1;
    BassMark mark = BassMark::None;
    int source = -1; // the input it came from, when split off the voices
};

Bass bassToUse(const GuitarVoicing& voicing, const GuitarizeRequest& request, int top) noexcept
{
    Bass bass;
    if (request.bass >= 0)
        bass = {request.bass, request.bassMark};
    else if (!onlyPassedBassCounts(request.mode) && voicing.requestedBass >= 0)
        bass = {voicing.requestedBass, BassMark::ChordBass};
    // A bass must lie strictly under the top voice: with top 60, a bass of 60 or more is cleared
    // to pitch -1.
    if (bass.pitch >= top)
        bass = {};
    return bass;
}

// The last index is the lowest voice, so voices are removed from the bottom until the lowest
// reaches the floor, always keeping one; with 64, 55, 40 and floor 43, only 40 goes.
void dropUnderFloor(VoiceStack& stack, int floor) noexcept
{
    while (stack.size() > 1 && stack.lowest() < floor)
        stack.removeAt(stack.size() - 1);
}

// The string of the top voice: where a grip put it, else where the voices
// lie on adjacent strings, else as many strings down as sound under it.
int firstStringOf(const VoiceStack& stack, const GuitarRange& range, int voices) noexcept
{
    // A string already set on the top voice wins over any computed one.
    if (stack[0].string >= 0)
        return stack[0].string;
    std::array<int, VoiceStack::kCapacity> pitches{};
    // Only tried when there are no more voices than strings; a negative result means the pitches
    // found no adjacent-string fit.
    const int onBoard = stack.size() <= Fretboard::kStrings ? Fretboard::topString(stack.pitches(pitches)) : -1;
    if (onBoard >= 0)
        return onBoard;
    // The clamp keeps the result a valid string index even when more voices sound than strings
    // exist.
    return std::clamp(Fretboard::kStrings - range.stringsBelow(stack.top(), voices), 0, Fretboard::kStrings - 1);
}

void writeVoices(GuitarVoicing& voicing, const VoiceStack& stack, const Bass& bass, const GuitarRange& range) noexcept
{
    const bool bassJoins = bass.pitch >= 0 && stack.size() <= kMostVoicesWithBass;
    const int voices = stack.size() + (bassJoins ? 1 : 0);
    voicing.firstString = std::int16_t(firstStringOf(stack, range, voices));
    voicing.voiceCount = 0;
    bool bassWritten = !bassJoins;
    for (int i = 0; i <= stack.size(); ++i) {
        // The bass goes in before the first voice at or below its pitch, or after all voices: with
        // 67, 60, 52 and bass 52 it replaces the 52 voice; with bass 45 it is written last.
        const bool bassHere = !bassWritten && (i == stack.size() || stack[i].pitch <= bass.pitch);
        if (bassHere) {
            const bool sameAsVoice = i < stack.size() && stack[i].pitch == bass.pitch;
            // A bass equal to a voice takes that voice's input, otherwise the split voice's input,
            // or -1 for a bass passed in.
            const int source = sameAsVoice ? stack[i].source : bass.source;
            voicing.voices[std::size_t(voicing.voiceCount++)] = {std::int16_t(bass.pitch), std::int16_t(source),
                GuitarVoicing::kBassString, -1, bass.mark};
            bassWritten = true;
            if (sameAsVoice)
                continue; // the bass takes that voice's string
        }
        if (i == stack.size())
            break;
        const int string
            = stack[i].string >= 0 ? stack[i].string : std::min(voicing.firstString + i, Fretboard::kStrings - 1);
        voicing.voices[std::size_t(voicing.voiceCount++)] = {std::int16_t(stack[i].pitch),
            std::int16_t(stack[i].source), std::int16_t(string), -1, BassMark::None};
    }
    voicing.bassPitch = std::int16_t(bassJoins ? bass.pitch : -1);
    voicing.rootPitch = std::int16_t(bassJoins ? bass.pitch : stack.lowest());
    // Each written voice with a source marks its input; a bass with source -1 maps no input.
    for (int v = 0; v < voicing.voiceCount; ++v) {
        const int source = voicing.voices[std::size_t(v)].sourceInput;
        if (source >= 0)
            voicing.inputs[std::size_t(source)].mappedVoice = std::int16_t(v);
    }
}

ChordTones tonesOf(const GuitarVoicing& voicing, const GuitarizeRequest& request, const KnobSet& knobs) noexcept
{
    if (request.type)
        return ChordTones::of(*request.type, request.rootPitchClass);
    std::uint16_t classes = 0;
    for (const VoicedNote& v : voicing.voiceList())
        classes |= std::uint16_t(1u << ChordTones::mod12(v.pitch));
    const bool sharpEleven = knobs.value(knob::kTritoneReading) == knob::kReadSharpEleven;
    return ChordTones::fromClasses(classes, request.rootPitchClass, sharpEleven);
}

} // namespace

void guitarize(GuitarVoicing& voicing, const GuitarizeRequest& request, const KnobSet& knobs,
    const GuitarRange& range) noexcept
{
    // Outputs are reset first, so an empty stack returns with no voices and every input unmapped.
    voicing.voiceCount = 0;
    voicing.bassPitch = -1;
    voicing.rootPitch = -1;
    for (int i = 0; i < voicing.inputCount; ++i)
        voicing.inputs[std::size_t(i)].mappedVoice = -1;

    VoiceStack stack = voicesFromInputs(voicing);
    if (stack.empty())
        return;
    Bass bass = bassToUse(voicing, request, stack.top());

    const bool splitWide = request.mode == chord_source::kChart || knobs.value(knob::kSplitWideBass);
    // Splits only when no bass was chosen and more than two voices span over 16 semitones: voices
    // 64 down to 40 span 24, so 40 becomes the bass with its input as source.
    if (bass.pitch < 0 && splitWide && stack.size() > 2 && stack.span() > kWidestGrip)
    {
        const StackVoice lowest = stack.removeAt(stack.size() - 1);
        bass = {lowest.pitch, BassMark::ChordBass, lowest.source};
    }

    const bool asPlayed = request.mode == chord_source::kStraight;
    if (!asPlayed) {
        // The last field tells the rules whether the bass was split off the voices.
        const VoicingRuleInput rules{knobs, range, request.rootPitchClass, request.type, voicing.previousPitches(),
            bass.source >= 0};
        applyVoicingRules(stack, bass.pitch, rules);
        // The rules may move voices or the bass, so the bass is checked against the top voice
        // again.
        if (bass.pitch >= stack.top())
            bass = {};
        dropUnderFloor(stack, range.bassFloor);
    }
    writeVoices(voicing, stack, bass, range);
    // Alternate bass placement needs a known root pitch class, so an unknown root (-1) skips it.
    if (request.rootPitchClass >= 0)
        placeAlternateBass(voicing, tonesOf(voicing, request, knobs), range.bassFloor,
            knobs.value(knob::kBassRegisterTop));
}

} // namespace ptx
