#include "strum/StrumGenerator.h"

#include "knobs/KnobSet.h"
#include "strum/StrumKnobs.h"
#include "strum/StrumTime.h"

#include <algorithm>

namespace ptx {

namespace {

constexpr int kBassString = 6;
constexpr int kFullPressure = 127;
// The selection's mark for the alternating bass when it is a note of its
// own rather than a voice of the voicing.
constexpr int kAlternateNote = StrumVoicing::kMaxVoices;

bool isTop(const Stroke& s) noexcept
{
    return s.kind == StrokeKind::Top || s.kind == StrokeKind::MutedTop;
}

BalanceKind balanceOf(StrumMode mode) noexcept
{
    switch (mode) {
    case StrumMode::Muted: return BalanceKind::Muted;
    case StrumMode::Slow: return BalanceKind::Slow;
    default: return BalanceKind::Normal;
    }
}

std::uint8_t limit127(int v) noexcept
{
    return std::uint8_t(std::clamp(v, 0, 127));
}

} // namespace

struct StrumGenerator::Selection {
    std::array<std::int8_t, StrumVoicing::kMaxVoices> voices{}; // voicing indices, top first
    std::array<LayerAction, StrumVoicing::kMaxVoices> actions{};
    int count = 0;
    bool single = false;     // one voice of a single-string, bass or grace stroke
    int balanceVoices = 0;   // the voice count the balance is taken over

    void add(int voice) noexcept { voices[std::size_t(count++)] = std::int8_t(voice); }
    void keep(int first, int n) noexcept
    {
        n = std::clamp(n, 0, count - first);
        std::copy_n(voices.begin() + first, n, voices.begin());
        count = n;
    }
};

StrumGenerator::StrumGenerator(const KnobSet& knobs, NoteOutput& output) noexcept
    : knobs_(knobs)
    , output_(output)
{
}

// ---- Mode, velocity, channel, length -----------------------------------

StrumMode StrumGenerator::modeOf(const Stroke& s) const noexcept
{
    if (s.kind == StrokeKind::Slow)
        return StrumMode::Slow;
    if (knobs_.value(knob::kPressureSlowOn) != 0 && pressure_ >= knobs_.value(knob::kPressureSlowStart))
        return StrumMode::Slow;
    if (s.kind == StrokeKind::Muted || s.kind == StrokeKind::MutedTop)
        return StrumMode::Muted;
    return StrumMode::Normal;
}

int StrumGenerator::addVelocity(const Stroke& s, StrumMode mode) const noexcept
{
    switch (mode) {
    case StrumMode::Slow: return knobs_.value(knob::kAddVelocitySlow);
    case StrumMode::Muted: return knobs_.value(knob::kAddVelocityMuted);
    default: break;
    }
    return knobs_.value(knob::kAddVelocityNormal) + (s.up ? knobs_.value(knob::kAddVelocityUp) : 0);
}

const StrumVoice& StrumGenerator::voiceAt(int voice) const noexcept
{
    return voice == kAlternateNote ? voicing_.alternate : voicing_.voices[std::size_t(voice)];
}

// The string a voice sounds on: where the grip holds it; a separate bass and,
// with knob 181, the only voice of a one-note chord on the bass string.
int StrumGenerator::stringOf(int voice) const noexcept
{
    const StrumVoice& v = voiceAt(voice);
    if (v.bassMark != BassMark::None)
        return kBassString;
    if (voice != kAlternateNote && voicing_.count == 1 && knobs_.value(knob::kSingleVoiceOnBass) != 0)
        return kBassString;
    return std::clamp<int>(v.string, 0, kBassString);
}

int StrumGenerator::channelOf(const Stroke& s, StrumMode mode, int string) const noexcept
{
    const bool muted = mode == StrumMode::Muted;
    if (muted && knobs_.value(knob::kMutedChannel) != 0)
        return knobs_.value(knob::kMutedChannel) - 1;
    if (s.audition && knobs_.value(knob::kAuditionChannel) != 0)
        return knobs_.value(knob::kAuditionChannel) - 1;
    if (!muted && knobs_.value(knob::kOneChannelPerString) != 0) {
        const int index = string >= kBassString ? knob::kBassStringChannel : knob::kStringChannel1 + string;
        return std::max(knobs_.value(index) - 1, 0);
    }
    return std::max(knobs_.value(knob::kOutputChannel) - 1, 0);
}

// A muted note is short (knob 107, 0 = released at once); auditions end by
// themselves, except the chart's held chord audition (152), which the editor
// releases; keyboard strokes in the auto note off mode end after knob 87.
// A muted audition stays a muted note: its shortness is the sound itself.
int StrumGenerator::lengthOf(const Stroke& s, StrumMode mode) const noexcept
{
    if (mode == StrumMode::Muted)
        return knobs_.value(knob::kMutedLengthMs);
    if (s.audition && s.code != kStrokeChordAudition)
        return knobs_.value(knob::kChordAuditionSustainS) * 1000;
    if (s.autoNoteOff)
        return knobs_.value(knob::kAutoNoteOffS) * 1000;
    return -1;
}

int StrumGenerator::pitchOf(const Stroke& s, StrumMode mode, int voice) const noexcept
{
    int pitch = voiceAt(voice).pitch + s.grace;
    if (mode == StrumMode::Muted)
        pitch += knobs_.value(knob::kMutedTranspose) - knobs_.value(knob::kOutputTranspose);
    return pitch;
}

int StrumGenerator::velocityOf(const Stroke& s, StrumMode mode, const Selection& sel, int voice, int string) const noexcept
{
    if (sel.single) {
        const int c = s.velocity + knobs_.value(knob::kAddVelocityString);
        const int position = voice == kAlternateNote ? voicing_.count - 1 : voice; // balanced like the bass
        return voiceVelocity(position, sel.balanceVoices, c, false, BalanceKind::Strings);
    }
    int c = s.velocity + addVelocity(s, mode);
    if (voicing_.count == 1 && string != 0 && !isTop(s))
        c += knobs_.value(knob::kSingleVoiceVelocity);
    return voiceVelocity(voice - sel.voices[0], sel.balanceVoices, c, s.up, balanceOf(mode));
}

bool StrumGenerator::isFast(Millis time) const noexcept
{
    return hasPrevious_ && (time - previous_).value <= knobs_.value(knob::kFastRhythmMs);
}

DisplayEvent StrumGenerator::lampOf(const Stroke& s, StrumMode mode) const noexcept
{
    std::uint8_t lamp = kLampNormal;
    if (s.isSingleVoice())
        lamp = kLampString;
    else if (mode == StrumMode::Slow)
        lamp = kLampSlow;
    else if (mode == StrumMode::Muted)
        lamp = kLampMuted;
    else if (isTop(s))
        lamp = kLampTop;
    const int velocity = s.isSingleVoice() ? s.velocity + knobs_.value(knob::kAddVelocityString)
                                           : s.velocity + addVelocity(s, mode);
    return {kTouchView, lamp, limit127(velocity), std::uint8_t(s.up ? 1 : 0)};
}

// ---- Voice selection -----------------------------------------------------

StrumGenerator::Selection StrumGenerator::select(const Stroke& s, StrumMode mode) const noexcept
{
    if (s.isStrum())
        return selectStrum(s, mode);
    if (s.isSingleVoice())
        return selectSingle(s);
    return {};
}

// A strum reaches the voices with a pitch, never a bass requested apart
// from the chord. Top strokes keep knob 103 voices from the top; a muted
// strum leaves out the highest knob 114 voices (always keeping one, so a
// muted stroke on a thin chord still sounds) and keeps knob 102 of the rest;
// other strums keep the top knob 104 (slow) or 105 voices.
StrumGenerator::Selection StrumGenerator::selectStrum(const Stroke& s, StrumMode mode) const noexcept
{
    Selection sel;
    for (int i = 0; i < voicing_.count; ++i) {
        const StrumVoice& v = voicing_.voices[std::size_t(i)];
        if (v.pitch >= 0 && v.bassMark != BassMark::ChordBass)
            sel.add(i);
    }
    if (isTop(s))
        sel.keep(0, knobs_.value(knob::kTopVoices));
    if (mode == StrumMode::Muted) {
        const int leaveOut = std::min(knobs_.value(knob::kMutedTopLeftOut), sel.count - 1);
        sel.keep(std::max(leaveOut, 0), knobs_.value(knob::kMutedVoices));
    } else {
        sel.keep(0, knobs_.value(mode == StrumMode::Slow ? knob::kSlowVoices : knob::kNormalVoices));
    }
    if (s.layer == StrumLayer::BassLayer && sel.count > 0) {
        const int bass = std::clamp(knobs_.value(knob::kBassLayerVoices), 1, sel.count);
        sel.keep(sel.count - bass, bass);
    }
    sel.balanceVoices = sel.count;
    return sel;
}

// One voice. Single strings count from the top voice ("1st string" is the
// melody note); when the chord has fewer voices than the string named, the
// lowest chord voice plays, as a guitarist asked for the 4th string of a
// three-string grip plays its lowest string. Bass I is the chord's bass (the
// separate bass when there is one, else the lowest voice); Bass II alternates
// with it on the next string up, and falls back to Bass I on a one-voice
// chord. A string audition plays the voice on that guitar string, or nothing.
StrumGenerator::Selection StrumGenerator::selectSingle(const Stroke& s) const noexcept
{
    Selection sel;
    sel.single = true;
    std::array<std::int8_t, StrumVoicing::kMaxVoices> ordinary{};
    int ordinaryCount = 0;
    int bass = -1;
    for (int i = 0; i < voicing_.count; ++i) {
        const StrumVoice& v = voicing_.voices[std::size_t(i)];
        if (v.pitch < 0)
            continue;
        ++sel.balanceVoices;
        if (v.bassMark == BassMark::None)
            ordinary[std::size_t(ordinaryCount++)] = std::int8_t(i);
        else
            bass = i;
    }
    if (s.exactString) {
        for (int i = 0; i < voicing_.count; ++i)
            if (voicing_.voices[std::size_t(i)].pitch >= 0 && std::min(stringOf(i), 5) == s.target - 1) {
                sel.add(i);
                break;
            }
        return sel;
    }
    if (s.kind == StrokeKind::Bass) {
        const int lowest = ordinaryCount > 0 ? ordinary[std::size_t(ordinaryCount - 1)] : -1;
        const int bassI = bass >= 0 ? bass : lowest;
        int voice = bassI;
        if (s.target == 2) {
            if (voicing_.alternateVoice >= 0 && voicing_.voices[std::size_t(voicing_.alternateVoice)].pitch >= 0)
                voice = voicing_.alternateVoice;
            else if (voicing_.alternate.pitch >= 0)
                voice = kAlternateNote;
        }
        if (voice >= 0)
            sel.add(voice);
        return sel;
    }
    if (ordinaryCount > 0)
        sel.add(ordinary[std::size_t(std::clamp(s.target - 1, 0, ordinaryCount - 1))]);
    else if (bass >= 0)
        sel.add(bass);
    return sel;
}

// ---- Preparing and queuing -----------------------------------------------

PreparedStroke StrumGenerator::prepareFrom(const Stroke& s, const Selection& sel) const noexcept
{
    PreparedStroke out;
    out.mode = modeOf(s);
    out.display = lampOf(s, out.mode);
    // Down strokes go from the lowest voice up, up strokes from the top down.
    for (int k = 0; k < sel.count; ++k) {
        const int voice = sel.voices[std::size_t(s.up ? k : sel.count - 1 - k)];
        if (sel.actions[std::size_t(s.up ? k : sel.count - 1 - k)] != LayerAction::Strike)
            continue;
        PreparedNote& note = out.notes[std::size_t(out.count)];
        note.code = s.code;
        note.voice = std::int16_t(voice);
        note.position = std::int16_t(out.count++);
        note.string = std::int16_t(stringOf(voice));
        note.pitch = std::int16_t(pitchOf(s, out.mode, voice));
        note.channel = std::int16_t(channelOf(s, out.mode, note.string));
        note.length = std::int16_t(lengthOf(s, out.mode));
        note.velocity = std::int16_t(velocityOf(s, out.mode, sel, voice, note.string));
    }
    StrumTimeInput in;
    in.velocity = s.velocity;
    in.voices = out.count;
    in.pressure = out.mode == StrumMode::Slow ? kFullPressure : 0;
    in.audition = s.kind == StrokeKind::ChordAudition;
    in.muted = out.mode == StrumMode::Muted;
    in.top = isTop(s);
    in.fast = isFast(s.time);
    out.strumMs = ptx::strumTime(knobs_, in);
    for (int k = 0; k < out.count; ++k) {
        const int offset = out.count > 1 ? out.strumMs * k / (out.count - 1) : 0;
        out.notes[std::size_t(k)].start = s.time + Millis{offset};
    }
    return out;
}

PreparedStroke StrumGenerator::prepare(const Stroke& s) const noexcept
{
    return prepareFrom(s, select(s, modeOf(s)));
}

StrumGenerator::Selection StrumGenerator::applyLayers(const Stroke& s, StrumMode mode, const Selection& sel) noexcept
{
    Selection out = sel;
    if (s.kind != StrokeKind::Normal || s.audition || mode != StrumMode::Normal || s.layer != StrumLayer::All)
        return out;
    std::array<LayerVoice, StrumVoicing::kMaxVoices> voices{};
    for (int i = 0; i < sel.count; ++i)
        voices[std::size_t(i)] = {voicing_.voices[std::size_t(sel.voices[std::size_t(i)])].pitch,
            std::int16_t(stringOf(sel.voices[std::size_t(i)]))};
    const Millis since = hasPrevious_ ? s.time - previous_ : Millis{-1};
    layers_.decide(knobs_, s.time, since, beat_, std::span(voices).first(std::size_t(sel.count)), strings_,
        std::span(out.actions).first(std::size_t(sel.count)));
    return out;
}

// ---- The fretting hand ---------------------------------------------------

void StrumGenerator::setVoicing(const StrumVoicing& voicing) noexcept
{
    if (voicing == voicing_)
        return;
    voicing_ = voicing;
    handMoved_ = true;
}

void StrumGenerator::moveHand(Millis at) noexcept
{
    if (!handMoved_)
        return;
    releaseMovedStrings(at);
    alternateSounding_ = -1; // released with the old grip, or held by the new one
    handMoved_ = false;
}

bool StrumGenerator::isOpenString(int string, int pitch) noexcept
{
    constexpr std::array<int, 6> kOpen = {64, 59, 55, 50, 45, 40};
    return string >= 0 && string < 6 && kOpen[std::size_t(string)] == pitch;
}

// Whether a note sounding on a string may go on under the current voicing:
// the grip holds the same pitch there, or it is an open string whose note
// belongs to the new chord (the hand does not touch it).
bool StrumGenerator::keeps(int string, int pitch) const noexcept
{
    int classes = 0;
    for (const StrumVoice& v : voicing_.list()) {
        if (v.pitch < 0)
            continue;
        if (v.pitch == pitch && std::min<int>(v.bassMark != BassMark::None ? kBassString : v.string, kBassString) == string)
            return true;
        classes |= 1 << (v.pitch % 12);
    }
    return isOpenString(string, pitch) && ((classes >> (pitch % 12)) & 1);
}

// When a new voicing takes over, the hand leaves the old grip: every string
// it does not keep stops at the stroke, and any start of the old chord still
// pending there is forgotten.
void StrumGenerator::releaseMovedStrings(Millis at) noexcept
{
    for (int string = 0; string < StringNoteScheduler::kStrings; ++string) {
        const int pitch = strings_.pitchAt(string, at);
        const int pending = strings_.lastPendingPitch(string);
        if ((pitch >= 0 && !keeps(string, pitch)) || (pending >= 0 && !keeps(string, pending))) {
            strings_.cancelPendingStarts(string);
            strings_.damp(string, at);
        }
    }
}

// A muted strum is a left-hand mute: the strings it strikes and every string
// above them in the grip stop; the strings under it ring on.
void StrumGenerator::muteStrings(const PreparedStroke& prepared, Millis at) noexcept
{
    int lowest = -1;
    for (const PreparedNote& note : prepared.list())
        lowest = std::max<int>(lowest, std::min<int>(note.string, kBassString - 1));
    for (int string = 0; string <= lowest; ++string)
        strings_.damp(string, at);
}

// A "Bass II" that is a fretted note of its own takes the finger off the
// chord's bass (C: the finger moves from the A string's C to the low E's G);
// any other stroke puts the hand back on the grip, which stops that note.
void StrumGenerator::moveBassFinger(const Stroke& s, const Selection& sel) noexcept
{
    const bool alternateStroke = s.kind == StrokeKind::Bass && sel.count == 1 && sel.voices[0] == kAlternateNote;
    if (alternateSounding_ >= 0 && !alternateStroke) {
        strings_.damp(alternateSounding_, s.time);
        alternateSounding_ = -1;
    }
    if (!alternateStroke)
        return;
    const StrumVoice& note = voicing_.alternate;
    const int string = stringOf(kAlternateNote);
    if (isOpenString(string, note.pitch))
        return;
    alternateSounding_ = string;
    const StrumVoice& bass = voicing_.voices[std::size_t(voicing_.count - 1)];
    const int bassString = stringOf(voicing_.count - 1);
    if (bassString != string && !isOpenString(bassString, bass.pitch))
        strings_.damp(bassString, s.time);
}

void StrumGenerator::queue(const PreparedStroke& prepared) noexcept
{
    for (const PreparedNote& note : prepared.list())
        strings_.cancelPendingStarts(note.string);
    for (const PreparedNote& note : prepared.list())
        strings_.schedule({note.start, note.string, note.pitch, note.channel, note.velocity, note.length});
}

void StrumGenerator::playStroke(int code, int velocity, Millis time) noexcept
{
    playStroke(strokeFromCode(code, velocity, time));
}

void StrumGenerator::playStroke(const Stroke& s) noexcept
{
    const StrumMode mode = modeOf(s);
    Selection sel = select(s, mode);
    if (voicing_.empty() || s.kind == StrokeKind::Unassigned)
        sel.count = 0; // a stroke without a chord shows its lamp and plays nothing
    sel = applyLayers(s, mode, sel);
    const PreparedStroke prepared = prepareFrom(s, sel);
    output_.postDisplay(prepared.display);
    if (sel.count > 0) {
        moveHand(s.time);
        moveBassFinger(s, sel);
        if (prepared.mode == StrumMode::Muted && s.isStrum())
            muteStrings(prepared, s.time);
    }
    for (int i = 0; i < sel.count; ++i)
        if (sel.actions[std::size_t(i)] == LayerAction::Damp)
            strings_.damp(stringOf(sel.voices[std::size_t(i)]), s.time);
    queue(prepared);
    previous_ = s.time;
    hasPrevious_ = true;
}

void StrumGenerator::stopAll() noexcept
{
    strings_.allNotesOff(output_);
    layers_.reset();
    hasPrevious_ = false;
    alternateSounding_ = -1;
    handMoved_ = false;
}

void StrumGenerator::setPreviousStroke(Millis time) noexcept
{
    previous_ = time;
    hasPrevious_ = true;
}

int StrumGenerator::strumTime(int velocity, int voices, int pressure, bool audition, bool muted, bool top, bool fast) const noexcept
{
    return ptx::strumTime(knobs_, {velocity, voices, pressure, audition, muted, top, fast});
}

int StrumGenerator::voiceVelocity(int position, int voices, int velocity, bool up, BalanceKind kind) const noexcept
{
    return ptx::voiceVelocity(knobs_, position, voices, velocity, up, kind);
}

} // namespace ptx
