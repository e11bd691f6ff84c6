#pragma once
// StrumGenerator: the musical core of playback. It turns one stroke (a
// stroke code or a keyboard key with its input velocity and time) and the
// chord voicing in force into timed string notes: which strings sound, in
// which order, how far apart, how loud, on which channel and for how long.
// Song playback feeds it the strokes of the current pattern, manual play the
// keyboard strokes and the editor its auditions; every number that shapes the
// sound is a Knob read at the moment of the stroke.
//
// A stroke is prepared in a fixed array (at most seven notes), then queued on
// the strings of the StringNoteScheduler, which the player serves on every
// dispatch: a new note on a string ends the one sounding there first.
//
// Threads: everything runs on the thread that dispatches the output context
// (the timer thread, or the audio thread with a hosted instrument). Every
// function is [rt]: noexcept, no allocation, no lock. setVoicing() comes on
// the same thread (song playback hands over the pending voicing there).

#include "realtime/TimeTypes.h"
#include "strum/AutoStrumLayers.h"
#include "strum/NoteOutput.h"
#include "strum/StringNoteScheduler.h"
#include "strum/Stroke.h"
#include "strum/StrumVoicing.h"
#include "strum/VoiceVelocity.h"

#include <array>
#include <cstdint>
#include <span>

namespace ptx {

class KnobSet;

// How the strings of a stroke are struck.
enum class StrumMode : std::uint8_t { Normal, Muted, Slow };

// One string of a stroke, in play order.
struct PreparedNote {
    std::int16_t code = 0;
    std::int16_t pitch = 0;
    std::int16_t channel = 0;  // 0..15
    std::int16_t velocity = 0; // before the scheduler's limit to 1..127
    std::int16_t string = 0;   // 0 the highest string .. 5, 6 the bass
    std::int16_t length = -1;  // ms; -1 sustains until a later note on the string
    std::int16_t voice = 0;    // index into the voicing, 0 the highest
    std::int16_t position = 0; // place in the play order
    Millis start;              // stroke time + its share of the strum time
};

struct PreparedStroke {
    std::array<PreparedNote, StrumVoicing::kMaxVoices> notes{};
    int count = 0;
    int strumMs = 0;
    StrumMode mode = StrumMode::Normal;
    DisplayEvent display; // the touch view's stroke lamp

    std::span<const PreparedNote> list() const noexcept { return {notes.data(), std::size_t(count)}; }
};

class StrumGenerator {
public:
    // The KnobSet and the output must outlive the generator.
    StrumGenerator(const KnobSet& knobs, NoteOutput& output) noexcept;

    // [rt] The voicing that strokes play from now on. A different voicing
    // moves the hand: at moveHand() or at the next stroke, whichever comes
    // first, the strings the new grip does not hold at the same pitch stop
    // (open strings that stay chord tones ring on).
    void setVoicing(const StrumVoicing& voicing) noexcept;

    // [rt] The hand leaves the old grip at `at` (song playback calls it when
    // the chord changes, so a chord change on a beat the pattern leaves out
    // still stops the old chord). Nothing when the voicing did not change.
    void moveHand(Millis at) noexcept;
    const StrumVoicing& voicing() const noexcept { return voicing_; }

    // [rt] Plays a pattern or audition stroke code (0..22, 128..158) at `time`.
    void playStroke(int code, int velocity, Millis time) noexcept;

    // [rt] Plays a resolved stroke (keyboard keys come this way).
    void playStroke(const Stroke& stroke) noexcept;

    // [rt] What playStroke would queue, without queuing it or remembering
    // the stroke (the layers of the auto strumming mode are not applied).
    PreparedStroke prepare(const Stroke& stroke) const noexcept;

    // [rt] Sends the string notes due at `now`; the player calls it on
    // every dispatch.
    void service(Millis now) noexcept { strings_.service(now, output_); }
    // [rt] When the next string note starts or ends; kEndOfMillis when none.
    Millis nextDue() const noexcept { return strings_.nextDue(); }

    // [rt] Ends every sounding string and forgets the stroke history (the
    // reset key, a stop, a jump).
    void stopAll() noexcept;

    // [rt] The current channel pressure: at knob 86 or more, with knob 85 on,
    // every stroke becomes a slow strum.
    void setChannelPressure(int pressure) noexcept { pressure_ = pressure; }

    // [rt] The length of a beat at the current tempo, for the bass reset of
    // the auto strumming layers (500 ms until told).
    void setBeatLength(Millis beat) noexcept { beat_ = beat; }

    // [rt] Remembers a previous stroke at `time`, so the next stroke knows
    // how fast the rhythm goes (the command line's --previous-ms).
    void setPreviousStroke(Millis time) noexcept;

    // [rt] The strum time of a stroke (Knobs 24..36, 125, 126).
    int strumTime(int velocity, int voices, int pressure, bool audition, bool muted, bool top, bool fast) const noexcept;

    // [rt] The velocity of one string (the voice balance Knobs).
    int voiceVelocity(int position, int voices, int velocity, bool up, BalanceKind kind) const noexcept;

    const StringNoteScheduler& strings() const noexcept { return strings_; }
    StringNoteScheduler& strings() noexcept { return strings_; }

private:
    struct Selection;

    StrumMode modeOf(const Stroke& stroke) const noexcept;
    int addVelocity(const Stroke& stroke, StrumMode mode) const noexcept;
    Selection select(const Stroke& stroke, StrumMode mode) const noexcept;
    Selection selectStrum(const Stroke& stroke, StrumMode mode) const noexcept;
    Selection selectSingle(const Stroke& stroke) const noexcept;
    const StrumVoice& voiceAt(int voice) const noexcept;
    int stringOf(int voice) const noexcept;
    static bool isOpenString(int string, int pitch) noexcept;
    bool keeps(int string, int pitch) const noexcept;
    void releaseMovedStrings(Millis at) noexcept;
    void muteStrings(const PreparedStroke& prepared, Millis at) noexcept;
    void moveBassFinger(const Stroke& stroke, const Selection& sel) noexcept;
    int channelOf(const Stroke& stroke, StrumMode mode, int string) const noexcept;
    int lengthOf(const Stroke& stroke, StrumMode mode) const noexcept;
    int pitchOf(const Stroke& stroke, StrumMode mode, int voice) const noexcept;
    int velocityOf(const Stroke& stroke, StrumMode mode, const Selection& sel, int voice, int string) const noexcept;
    bool isFast(Millis time) const noexcept;
    DisplayEvent lampOf(const Stroke& stroke, StrumMode mode) const noexcept;
    PreparedStroke prepareFrom(const Stroke& stroke, const Selection& sel) const noexcept;
    void queue(const PreparedStroke& prepared) noexcept;
    Selection applyLayers(const Stroke& stroke, StrumMode mode, const Selection& sel) noexcept;

    const KnobSet& knobs_;
    NoteOutput& output_;
    StrumVoicing voicing_;
    StringNoteScheduler strings_;
    AutoStrumLayers layers_;
    int pressure_ = 0;
    Millis beat_{500};
    Millis previous_;
    bool hasPrevious_ = false;
    bool handMoved_ = false;     // a new voicing came: release what it does not hold at the next stroke
    int alternateSounding_ = -1; // the string of a fretted Bass II note of its own, -1 none
};

} // namespace ptx
