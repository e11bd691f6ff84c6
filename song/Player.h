#pragma once
// Player: the output stage between an output context and the generator. In
// one direction the context delivers its due events and the editor's posted
// messages; the player shows played notes on the keyboard bar and hands each
// event to manual play (the input dispatcher), which plays strokes on the
// strum generator. In the other direction every channel message the
// generator and manual play produce leaves through the send path: channel
// doubling, per-channel transposition, velocity offset and curve, the
// context's velocity offset, then the context's sink. The player also sends
// the per-channel setup (bank, program, volume, pan, chorus, reverb, fine
// tuning), the instrument mode messages and the output channel setup when
// their Knobs change.
//
// Velocities: a note-on always leaves with a velocity of 1..127 — no offset
// or curve turns it into a note-off — and offsets and curves leave note-offs
// alone, so no note-off ever becomes a sounding note.
//
// Threads. deliver, send and followPosition run on the thread that drives
// the context ([rt]: noexcept, no allocation, no lock). Knob changes arrive
// on the UI thread: knobChanged() only marks what must be sent, and the next
// followPosition sends it, so the UI thread never writes into the real-time
// output.

#include "knobs/KnobSet.h"
#include "realtime/OutputStage.h"
#include "strum/InputDispatcher.h"
#include "strum/NoteOutput.h"
#include "strum/StrumGenerator.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace ptx {

class RtContext;

// What the song engine hears of manual play. [rt] calls on the context's thread.
class PlayerListener {
public:
    virtual ~PlayerListener() = default;
    virtual void pushChordChange() noexcept {}
    virtual void resetKeyPressed() noexcept {}
    virtual void chartZoneKey(KeyRole /*zone*/, int /*key*/, int /*velocity*/) noexcept {}
};

class Player final : public OutputStage, public NoteOutput, private DispatchTarget {
public:
    // The KnobSet must outlive the player.
    explicit Player(const KnobSet& knobs);

    // [ui] Attaches the player to its context (null detaches): the setup
    // table forgets what was sent, so the next follow sends every value.
    void attach(RtContext* context) noexcept;
    // [ui] Who hears push requests, the reset key and the chart zone keys.
    void setListener(PlayerListener* listener) noexcept { listener_ = listener; }

    // OutputStage. [rt]
    void deliver(const RtEvent& event, bool muted) noexcept override;
    void send(MidiMessage message) noexcept override;
    void followPosition(Tick position) noexcept override;
    void positionJumpedBack(Tick position) noexcept override;
    // [any] The context no longer dispatches: every string is ended.
    void contextStopped() noexcept override;

    // NoteOutput. [rt] A note with its note number limited to 0..127 and its
    // velocity to 1..127, then shown on the keyboard bar as it left.
    void sendNote(std::uint8_t status, int note, int velocity) noexcept override;
    // [rt] A display event for the editor, through the context.
    void postDisplay(DisplayEvent event) noexcept override;

    // [rt] The per-channel setup: every switched row whose value changed
    // since it was last sent (all of them after the reset key).
    void sendSetup() noexcept;
    // [rt] The instrument mode messages, when their Knobs changed.
    void sendInstrumentMode() noexcept;

    // [any] The channel the player's own messages leave on.
    int outputChannel() const noexcept override;

    // [ui] A Knob changed: the output channel setup it concerns is sent at
    // the next follow (only while the context is active).
    void knobChanged(int index) noexcept;
    // [any] Playback starts: the whole output channel setup is sent at the
    // next follow.
    void playbackStarted() noexcept;

    // [any] The velocity curve n applied to velocity a (0 none, 17 all 127).
    int velocityCurve(int a, int n) const noexcept;

    // [rt] Whether the last delivered event came muted (the plug-in suspended).
    bool muted() const noexcept { return muted_; }

    StrumGenerator& generator() noexcept { return generator_; }
    InputDispatcher& dispatcher() noexcept { return dispatcher_; }

    // [rt] The context's clock (0 without a context).
    Millis now() const noexcept;

private:
    static constexpr int kSetupRows = 7;
    static constexpr std::int16_t kNeverSent = -2;

    // DispatchTarget.
    void passThrough(MidiMessage message) noexcept override;
    void sendOnChannel(MidiMessage message) noexcept override;
    void pushChordChange() noexcept override;
    void resetKeyPressed() noexcept override;
    void chartZoneKey(KeyRole zone, int key, int velocity) noexcept override;

    void sendPath(MidiMessage& m) noexcept;
    void doubleMessage(MidiMessage& m) noexcept;
    void channelProcessing(MidiMessage& m) noexcept;
    void finish(MidiMessage& m) noexcept;
    void processAndSend(MidiMessage m) noexcept;
    int rowValue(int row, int channel) const noexcept;
    void sendRow(int row, int channel) noexcept;
    void sendOutputSetup(std::uint32_t parts) noexcept;
    void followSetup() noexcept;
    void serviceStrings(Millis now) noexcept;

    const KnobSet& knobs_;
    RtContext* context_ = nullptr;
    PlayerListener* listener_ = nullptr;
    StrumGenerator generator_;
    InputDispatcher dispatcher_;
    std::array<std::array<std::int16_t, 16>, kSetupRows> lastSent_{};
    std::atomic<bool> force_{false};
    std::atomic<std::uint32_t> outputSetupRequests_{0};
    bool followed_ = false;
    Millis sendTime_ = kEndOfMillis; // while strings leave: the time they came due
    std::int32_t seenChangeCount_ = 0;
    struct InstrumentMode {
        int mode = -1, song = -1, bank = -1, program = -1;
    } instrumentSent_;
    bool muted_ = false;
};

} // namespace ptx
