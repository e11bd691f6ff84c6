#pragma once
// InputDispatcher: manual play. Every event an output context delivers to
// its player comes here (channel bits cleared): the stroke notes 0..22 of
// the rendered pattern track, the editor's auditions (status 0x10 with a
// stroke code 128..158, 0x00 to release the held chord audition), and what
// a MIDI keyboard plays. Keys are classified by the KeyboardZones: the left
// hand's held keys make the live chord through the chord source, the right
// hand's keys become strokes a moment later (knob 88), so the chord played
// with them arrives first; keys pressed within knob 89 ms of a stroke join
// it. The push controller and key ask for an early chord change; channel
// pressure can turn strokes into slow strums; the performance controllers
// bend, swell and hold the strings; the rest passes through.
//
// Right-hand articulation (knob 90):
//   0 "Normal"     the strings ring while the stroke's keys are held and are
//                  damped when the last right-hand key is released (the
//                  sustain pedal holds them, like a piano's);
//   1 "Sustain"    the strings ring on until the next stroke on them, for at
//                  most knob 87 s (the auto note off; 0 = no limit);
//   2 "Muted/Sust" the sustain pedal chooses: up, strums are muted strums;
//                  down, they ring as in "Sustain";
//   3              (unnamed) as "Normal".
// Performance controllers: pitch bend, modulation (1) and volume (7) go to
// every string channel when each string has its own channel (knob 168),
// else they pass through; breath (2) bends all strings down (a whammy);
// controller 13 at 127 palm-mutes the strums until it returns to 0; the
// sustain pedal (64) holds released strokes.
//
// Threads: the thread that dispatches the output context. [rt] throughout:
// noexcept, fixed arrays, no lock.

#include "chords/GuitarVoicing.h"
#include "chords/LiveChordSource.h"
#include "realtime/MidiMessage.h"
#include "realtime/TimeTypes.h"
#include "strum/KeyboardZones.h"
#include "strum/Stroke.h"

#include <array>
#include <bitset>
#include <cstdint>

namespace ptx {

class KnobSet;
class StrumGenerator;

// What manual play asks of the player and the song engine around it.
class DispatchTarget {
public:
    virtual ~DispatchTarget() = default;
    // [rt] A message on its way to the output unchanged (the player puts it
    // on the output channel).
    virtual void passThrough(MidiMessage message) noexcept = 0;
    // [rt] A message for one channel, through the send path.
    virtual void sendOnChannel(MidiMessage message) noexcept = 0;
    // [rt] The output channel and, with one channel per string, the string
    // channels: the channels a performance controller must reach.
    virtual int outputChannel() const noexcept = 0;
    // [rt] A push chord change request (the push controller or key).
    virtual void pushChordChange() noexcept = 0;
    // [rt] The reset key: take the chart's chord again and resend the setup.
    virtual void resetKeyPressed() noexcept = 0;
    // [rt] A key of the chart zones p and s (velocity 0: released).
    virtual void chartZoneKey(KeyRole zone, int key, int velocity) noexcept = 0;
};

class InputDispatcher {
public:
    static constexpr int kMaxPendingStrokes = 16;

    // The KnobSet, generator and target must outlive the dispatcher.
    InputDispatcher(const KnobSet& knobs, StrumGenerator& generator, DispatchTarget& target) noexcept;

    // [rt] One delivered event (status with the channel bits cleared) at
    // clock time `now`. `muted`: the plug-in is suspended, right-hand keys
    // play nothing.
    void dispatch(MidiMessage message, Millis now, bool muted) noexcept;

    // [rt] Plays the delayed right-hand strokes due at `now`.
    void service(Millis now) noexcept;

    // [rt] Forgets pending strokes, held keys and the stroke history.
    void reset() noexcept;

    // [rt] The direction of a stroke code: -1 down, +1 up. Pattern and
    // audition codes with a fixed direction keep it; the others (0, basses,
    // strings and keyboard keys) follow the keyboard's direction rule, as
    // the last keyboard stroke left it.
    int strumDirection(int code) const noexcept;

    // [rt] Channel pressure as last received.
    int pressure() const noexcept { return pressure_; }
    bool palmMuted() const noexcept { return palmMute_; }
    bool pedalDown() const noexcept { return pedal_; }
    int pendingStrokes() const noexcept { return pendingCount_; }

private:
    struct Pending {
        Stroke stroke;
        int keyLow = 0;
        int keyHigh = 0;
        StrumSide side = StrumSide::ByPrevious;
        Millis pressed;
        bool open = false; // still waiting to be played
    };

    void note(MidiMessage m, Millis now, bool muted) noexcept;
    void controller(MidiMessage m, Millis now) noexcept;
    void pitchBend(MidiMessage m) noexcept;
    void audition(MidiMessage m, Millis now) noexcept;
    void rightHandKey(int key, int velocity, Millis now, const KeyboardZones& zones) noexcept;
    void rightHandRelease(int key, Millis now) noexcept;
    void chordKey(int key, bool down) noexcept;
    bool joinStroke(int key, int velocity, Millis now) noexcept;
    bool upFor(const Pending& p) noexcept;
    void play(Pending& p) noexcept;
    void dampReleased(Millis now) noexcept;
    void toStringChannels(MidiMessage m) noexcept;
    const KeyboardZones& zones() noexcept;

    const KnobSet& knobs_;
    StrumGenerator& generator_;
    DispatchTarget& target_;
    LiveChordSource liveChord_;
    GuitarVoicing liveVoicing_;
    std::bitset<128> chordKeys_;
    std::bitset<128> rightKeys_;
    std::array<Pending, kMaxPendingStrokes> pending_{};
    int pendingCount_ = 0;
    Pending last_;             // the latest right-hand stroke (for joining and direction)
    bool hasLast_ = false;
    int previousLow_ = 0;      // keys of the stroke played before, for the direction rule
    int previousHigh_ = 0;
    bool hasPrevious_ = false;
    bool lastUp_ = false;
    KeyboardZones zones_;            // the layout as the Knobs had it at zonesChange_
    std::int64_t zonesChange_ = INT64_MIN; // the Knobs' change count zones_ was built at
    bool releasePending_ = false;
    int pressure_ = 0;
    bool palmMute_ = false;
    bool pedal_ = false;
};

} // namespace ptx
