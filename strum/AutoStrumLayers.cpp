/*
 * Decides, for each stroke, which voices are struck, left ringing or damped. Between calls it
 * keeps only when the bass was last struck: bassDue reads that time and decide sets it.
 */
#include "strum/AutoStrumLayers.h"

#include "knobs/KnobSet.h"
#include "strum/StringNoteScheduler.h"
#include "strum/StrumKnobs.h"

#include <algorithm>

namespace ptx {

bool AutoStrumLayers::bassDue(const KnobSet& k, Millis time, Millis beat) const noexcept
{
    const int beats = k.value(knob::kBassResetBeats);
    if (!bassStruck_)
        return true;
    // With an interval of 0, the bass never comes back once it has been struck.
    if (beats == 0)
        return false;
    return (time - bassTime_).value >= std::int64_t{beats} * beat.value;
}

void AutoStrumLayers::decide(const KnobSet& k, Millis time, Millis sincePrevious, Millis beat,
    std::span<const LayerVoice> voices, const StringNoteScheduler& strings, std::span<LayerAction> actions) noexcept
{
    // Only as many voices as both spans hold are decided, each starting as Strike.
    const int n = int(std::min(voices.size(), actions.size()));
    std::fill(actions.begin(), actions.begin() + n, LayerAction::Strike);
    const bool rhythm = k.value(knob::kAutoStrumOn) != 0 && sincePrevious.value >= 0
        && sincePrevious.value < k.value(knob::kSlowRhythmMs);
    // Every voice strikes, and the bass counts as struck now, when auto strumming is off, there
    // was no previous stroke (sincePrevious is negative), the stroke is slow, or there is only one
    // voice.
    if (!rhythm || n < 2) {
        bassStruck_ = true;
        bassTime_ = time;
        return;
    }
    // With 6 voices and 2 bass voices, the upper layer is 0–2, the middle is 3 and the bass is
    // 4–5; a bass knob of 4 is clamped to 3.
    const int upper = (n + 1) / 2;
    const int bass = std::clamp(k.value(knob::kBassLayerVoices), 0, n - upper);
    const bool fast = sincePrevious.value <= k.value(knob::kFastRhythmMs);
    const bool leaveMiddle = fast && k.value(knob::kUpperLayerOn) != 0;
    const bool leaveBass = (leaveMiddle || k.value(knob::kBassLayerOn) != 0) && !bassDue(k, time, beat);
    const bool strikeChanged = k.value(knob::kAlternativeSustain) != 0;
    for (int i = upper; i < n; ++i) {
        const bool inBass = i >= n - bass;
        if (!(inBass ? leaveBass : leaveMiddle))
            continue;
        const LayerVoice& v = voices[std::size_t(i)];
        if (strings.pitchAt(v.string, time) == v.pitch)
            actions[std::size_t(i)] = LayerAction::Ring;
        else
            actions[std::size_t(i)] = strikeChanged ? LayerAction::Strike : LayerAction::Damp;
    }
    // The bass time moves only when a bass layer exists and was struck on this stroke.
    if (!leaveBass && bass > 0) {
        bassStruck_ = true;
        bassTime_ = time;
    }
}

} // namespace ptx
