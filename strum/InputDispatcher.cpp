/*
 * Sorts each delivered MIDI event by its status nibble. Notes go through the cached keyboard
 * layout to the strum generator, the live chord source or the target. Pressure, pitch bend and
 * controllers either change the dispatcher's state or are sent on. Right-hand keys do not sound at
 * once: each becomes a Pending entry timed one right-hand delay ahead, and keys pressed soon after
 * widen that entry. service() must be called with the clock to play the due entries oldest first;
 * each played stroke leaves its key span and direction for the next stroke's up/down rule. A
 * damping release is held in releasePending_ until the pedal is up, nothing is pending and no
 * right-hand key is down.
 */
#include "strum/InputDispatcher.h"

#include "knobs/KnobSet.h"
#include "strum/KeyboardKnobs.h"
#include "strum/StrumGenerator.h"
#include "strum/StrumKnobs.h"
#include "strum/StrumVoicing.h"

#include <algorithm>

namespace ptx {

namespace {

constexpr std::uint8_t kNoteOff = 0x80;
constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kController = 0xB0;
constexpr std::uint8_t kChannelPressure = 0xD0;
constexpr std::uint8_t kPitchBend = 0xE0;
// Audition statuses sit below 0x80, so they can never be mistaken for MIDI channel messages.
constexpr std::uint8_t kAuditionOff = 0x00;
constexpr std::uint8_t kAuditionOn = 0x10;

constexpr int kModulation = 1;
constexpr int kBreath = 2;
constexpr int kVolume = 7;
constexpr int kPalmMute = 13;
constexpr int kSustainPedal = 64;

// The articulation knob's values; rightHandRelease treats any value above
// kArticulationMutedSustain like kArticulationNormal.
constexpr int kArticulationNormal = 0;
constexpr int kArticulationSustain = 1;
constexpr int kArticulationMutedSustain = 2;

// The centre of the 14-bit pitch-bend range, meaning no bend.
constexpr int kBendCentre = 8192;

// Only Normal and Top strums have a muted form; every other kind keeps its kind under palm mute.
bool mutesStrums(StrokeKind kind) noexcept
{
    return kind == StrokeKind::Normal || kind == StrokeKind::Top;
}

StrokeKind mutedForm(StrokeKind kind) noexcept
{
    return kind == StrokeKind::Top ? StrokeKind::MutedTop : StrokeKind::Muted;
}

} // namespace

InputDispatcher::InputDispatcher(const KnobSet& knobs, StrumGenerator& generator, DispatchTarget& target) noexcept
    : knobs_(knobs)
    , generator_(generator)
    , target_(target)
    , liveChord_(knobs)
{
}

void InputDispatcher::dispatch(MidiMessage m, Millis now, bool muted) noexcept
{
    // Masking drops the channel bits, so audition statuses 0x10 and 0x00 also land in their cases.
    switch (m.status & 0xF0) {
    case kNoteOn:
    case kNoteOff:
        note(m, now, muted);
        return;
    case kAuditionOn:
    case kAuditionOff:
        audition(m, now);
        return;
    case kController:
        controller(m, now);
        return;
    case kChannelPressure:
        pressure_ = m.data1;
        generator_.setChannelPressure(m.data1);
        // The generator always gets the pressure; the raw message goes on only while knob
        // kPressureSlowOn is 0.
        if (knobs_.value(knob::kPressureSlowOn) == 0)
            target_.passThrough(m);
        return;
    case kPitchBend:
        pitchBend(m);
        return;
    default:
        if (m.isChannel())
            target_.passThrough(m); // program changes and the rest
        return;
    }
}

// ---- Notes -------------------------------------------------------------------

// The layout is built again only after a Knob changed: every note asks.
const KeyboardZones& InputDispatcher::zones() noexcept
{
    const std::int32_t change = knobs_.changeCount();
    // zonesChange_ starts at INT64_MIN, so the first note always builds the layout.
    if (change != zonesChange_) {
        zones_ = KeyboardZones::fromKnobs(knobs_);
        zonesChange_ = change;
    }
    return zones_;
}

void InputDispatcher::note(MidiMessage m, Millis now, bool muted) noexcept
{
    const int key = m.data1;
    const bool down = m.isNoteOn();
    const KeyboardZones& zones = this->zones();
    switch (zones.classify(key)) {
    case KeyRole::PatternStroke:
        if (down)
            generator_.playStroke(strokeFromCode(key, m.data2, now, lastUp_));
        return;
    case KeyRole::RightHand:
        if (down) {
            if (!muted)
                rightHandKey(key, m.data2, now, zones);
        } else {
            rightHandRelease(key, now);
        }
        return;
    case KeyRole::ChordZone:
        chordKey(key, down);
        return;
    case KeyRole::ResetKey:
        if (down) {
            generator_.stopAll();
            liveChord_.reset();
            reset();
            target_.resetKeyPressed();
        }
        return;
    case KeyRole::PushKey:
        if (down)
            target_.pushChordChange();
        return;
    case KeyRole::ZoneP:
    case KeyRole::ZoneS:
        // A release arrives at the target as velocity 0.
        target_.chartZoneKey(zones.classify(key), key, down ? m.data2 : 0);
        return;
    case KeyRole::PassThrough:
        target_.passThrough(m);
        return;
    case KeyRole::Ignored:
    case KeyRole::ZoneB:
        return;
    }
}

void InputDispatcher::audition(MidiMessage m, Millis now) noexcept
{
    // An audition-on with velocity 0 counts as a release, as a note-on with velocity 0 does for
    // notes.
    if ((m.status & 0xF0) == kAuditionOn && m.data2 != 0) {
        generator_.playStroke(strokeFromCode(m.data1, m.data2, now, lastUp_));
        return;
    }
    // The held chord audition sounds until the editor lets it go.
    if (m.data1 == kStrokeChordAudition)
        generator_.strings().dampAfterPending(now);
}

void InputDispatcher::chordKey(int key, bool down) noexcept
{
    // classify() returns ChordZone only for keys 0..127, so the bitset index stays in range.
    chordKeys_.set(std::size_t(key), down);
    std::array<int, 128> held{};
    std::size_t count = 0;
    // Held keys are gathered in ascending order: with 48, 52 and 55 down, held becomes {48, 52,
    // 55} and count 3.
    for (int k = 0; k < 128; ++k)
        if (chordKeys_.test(std::size_t(k)))
            held[count++] = k;
    if (count == 0)
        return; // letting go of the chord keeps the chord, as a guitarist's grip stays in place
    // The generator gets a new voicing only when update() returns true.
    if (liveChord_.update(std::span<const int>(held.data(), count), liveVoicing_))
        generator_.setVoicing(StrumVoicing::fromGuitarVoicing(liveVoicing_));
}

// ---- Right-hand strokes ------------------------------------------------------

bool InputDispatcher::joinStroke(int key, int velocity, Millis now) noexcept
{
    // The window is measured from the first key's press, and joining never moves it. With a 30 ms
    // window and a stroke at 1000, keys at 1020 and 1025 both join, but a key at 1030 starts a new
    // stroke.
    if (!hasLast_ || (now - last_.pressed).value >= knobs_.value(knob::kMultipleStrokesMs))
        return false;
    const auto grow = [key, velocity](Pending& p) {
        p.keyLow = std::min(p.keyLow, key);
        p.keyHigh = std::max(p.keyHigh, key);
        p.stroke.velocity = std::int16_t(std::max<int>(p.stroke.velocity, velocity));
    };
    grow(last_);
    // last_ is a copy, so the matching open entry in pending_ has to be widened as well; that
    // entry is found by its press time.
    for (Pending& p : pending_)
        if (p.open && p.pressed == last_.pressed)
            grow(p);
    return true;
}

void InputDispatcher::rightHandKey(int key, int velocity, Millis now, const KeyboardZones& zones) noexcept
{
    rightKeys_.set(std::size_t(key));
    releasePending_ = false;
    if (joinStroke(key, velocity, now))
        return;
    // The first closed entry is reused as the slot.
    const auto slot = std::find_if(pending_.begin(), pending_.end(), [](const Pending& p) { return !p.open; });
    if (slot == pending_.end())
        return; // sixteen strokes inside one right-hand delay: no hand plays that
    const KeyStroke ks = zones.strokeOf(key);
    Pending p;
    p.stroke.code = std::int16_t(key);
    p.stroke.velocity = std::int16_t(velocity);
    // The delay lets the left hand's chord reach the generator before the stroke that plays it.
    p.stroke.time = now + Millis{knobs_.value(knob::kRightHandDelayMs)};
    p.stroke.kind = ks.kind;
    p.stroke.grace = ks.grace;
    p.stroke.target = ks.target;
    p.stroke.layer = ks.layer;
    p.keyLow = p.keyHigh = key;
    p.side = ks.side;
    p.pressed = now;
    p.open = true;
    *slot = p;
    ++pendingCount_;
    last_ = p;
    hasLast_ = true;
}

void InputDispatcher::rightHandRelease(int key, Millis now) noexcept
{
    rightKeys_.reset(std::size_t(key));
    // Damping waits for the last right-hand key to be released.
    if (rightKeys_.any())
        return;
    const int articulation = knobs_.value(knob::kArticulation);
    // Example: with articulation 2, the strings damp while the pedal is up and ring while it is
    // down.
    const bool damps = articulation == kArticulationNormal || articulation > kArticulationMutedSustain
        || (articulation == kArticulationMutedSustain && !pedal_);
    if (!damps)
        return;
    // The damp is deferred to service() or to the pedal's release.
    if (pedal_ || pendingCount_ > 0)
        releasePending_ = true; // damped once the pedal is up and the stroke has been played
    else
        dampReleased(now);
}

void InputDispatcher::dampReleased(Millis now) noexcept
{
    releasePending_ = false;
    generator_.strings().dampAfterPending(now);
}

bool InputDispatcher::upFor(const Pending& p) noexcept
{
    const int position = knobs_.value(knob::kUpStrumPosition);
    if (position == knob::kUpStrumOff)
        return false;
    StrumSide side = p.side;
    // A ByPrevious side is judged against the previous stroke's span. If the previous stroke was
    // 60..64, a stroke on 67 is Right, one on 55..58 is Left, and one on 62..70 overlaps.
    if (side == StrumSide::ByPrevious && hasPrevious_) {
        if (p.keyLow > previousHigh_)
            side = StrumSide::Right;
        else if (p.keyHigh < previousLow_)
            side = StrumSide::Left;
        else
            return lastUp_; // an overlapping stroke keeps the direction
    }
    if (side == StrumSide::ByPrevious)
        return false;
    // A stroke is up only when its side matches the side the knob names.
    return (position == knob::kUpStrumLeft && side == StrumSide::Left)
        || (position == knob::kUpStrumRight && side == StrumSide::Right);
}

void InputDispatcher::play(Pending& p) noexcept
{
    Stroke s = p.stroke;
    s.up = upFor(p);
    const int articulation = knobs_.value(knob::kArticulation);
    const bool mutedByPedal = articulation == kArticulationMutedSustain && !pedal_;
    // Palm mute, or a raised pedal under Muted/Sust, turns Normal into Muted and Top into
    // MutedTop.
    if ((palmMute_ || mutedByPedal) && mutesStrums(s.kind))
        s.kind = mutedForm(s.kind);
    const bool sustains = articulation == kArticulationSustain || (articulation == kArticulationMutedSustain && pedal_);
    // Strings get an automatic note-off only when sustaining and when knob kAutoNoteOffS is above
    // 0.
    s.autoNoteOff = sustains && knobs_.value(knob::kAutoNoteOffS) > 0;
    generator_.playStroke(s);
    // This stroke's direction and key span become the reference for the next stroke's upFor().
    lastUp_ = s.up;
    previousLow_ = p.keyLow;
    previousHigh_ = p.keyHigh;
    hasPrevious_ = true;
    p.open = false;
    --pendingCount_;
}

void InputDispatcher::service(Millis now) noexcept
{
    // Oldest first: strokes leave in the order they were pressed.
    while (pendingCount_ > 0) {
        Pending* next = nullptr;
        // A linear scan picks the earliest time; on a tie, strict < keeps the lower slot.
        for (Pending& p : pending_)
            if (p.open && (next == nullptr || p.stroke.time < next->stroke.time))
                next = &p;
        // The loop stops at the first entry that is not yet due.
        if (next == nullptr || next->stroke.time > now)
            break;
        play(*next);
    }
    // Completes a damp deferred by rightHandRelease, once every pending stroke has been played.
    if (releasePending_ && pendingCount_ == 0 && !pedal_ && rightKeys_.none())
        dampReleased(now);
}

void InputDispatcher::reset() noexcept
{
    for (Pending& p : pending_)
        p.open = false;
    pendingCount_ = 0;
    hasLast_ = false;
    hasPrevious_ = false;
    lastUp_ = false;
    releasePending_ = false;
    rightKeys_.reset();
}

int InputDispatcher::strumDirection(int code) const noexcept
{
    const StrokeInfo* row = findStroke(code);
    if (row != nullptr && row->direction != StrokeDirection::FromKeyboard)
        return int(row->direction);
    // Codes without a fixed direction follow lastUp_: 1 for up, -1 for down.
    return lastUp_ ? 1 : -1;
}

// ---- Controllers -------------------------------------------------------------

void InputDispatcher::controller(MidiMessage m, Millis now) noexcept
{
    const int push = knobs_.value(knob::kPushController);
    // The push controller is tested before the others, so it can take any controller number; -1
    // turns it off.
    if (push >= 0 && m.data1 == push) {
        target_.pushChordChange();
        return;
    }
    switch (m.data1) {
    case kModulation:
    case kVolume:
        if (knobs_.value(knob::kOneChannelPerString) != 0)
            toStringChannels(m);
        else
            target_.passThrough(m);
        return;
    case kBreath: {
        // Breath bends every string down: no breath, no bend.
        const int bend = kBendCentre - m.data2 * 64;
        // The 14-bit value is split into its low 7 bits (data1) and high 7 bits (data2): 8192
        // gives data1 0 and data2 64.
        toStringChannels(MidiMessage{kPitchBend, std::uint8_t(bend & 0x7F), std::uint8_t(bend >> 7)});
        return;
    }
    case kPalmMute:
        // Only 0 and 127 switch palm mute; values in between are sent on unchanged.
        if (m.data2 == 0 || m.data2 == 127)
            palmMute_ = m.data2 == 127;
        else
            target_.passThrough(m);
        return;
    case kSustainPedal:
        pedal_ = m.data2 >= 64;
        // Lifting the pedal completes a deferred damp if no stroke is pending and no right-hand
        // key is held.
        if (!pedal_ && releasePending_ && pendingCount_ == 0 && rightKeys_.none())
            dampReleased(now);
        return;
    default:
        target_.passThrough(m);
        return;
    }
}

void InputDispatcher::pitchBend(MidiMessage m) noexcept
{
    if (knobs_.value(knob::kOneChannelPerString) != 0)
        toStringChannels(m);
    else
        target_.passThrough(m);
}

// Every channel a string may sound on gets the message once.
void InputDispatcher::toStringChannels(MidiMessage m) noexcept
{
    std::bitset<16> channels;
    if (knobs_.value(knob::kOneChannelPerString) != 0) {
        // The string-channel knobs are read as one contiguous index range holding 1-based
        // channels, clamped to 0..15. The bitset merges shared channels, so each channel gets the
        // message only once.
        for (int index = knob::kStringChannel1; index <= knob::kBassStringChannel; ++index)
            channels.set(std::size_t(std::clamp(knobs_.value(index) - 1, 0, 15)));
    } else {
        // Without per-string channels, only the output channel is reached; breath bends take this
        // path.
        channels.set(std::size_t(target_.outputChannel() & 0x0F));
    }
    for (std::size_t c = 0; c < 16; ++c)
        if (channels.test(c))
            target_.sendOnChannel(MidiMessage{std::uint8_t((m.status & 0xF0) | c), m.data1, m.data2});
}

} // namespace ptx
