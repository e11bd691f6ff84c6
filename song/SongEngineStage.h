#pragma once
// SongEngineStage: the output stage the song engine gives its contexts. It
// stands in front of a Player and adds song playback to each dispatch: on
// every follow the chord tracker follows the position (while the song
// plays), and before every stroke the pending voicing is handed to the strum
// generator, so a chord change always reaches the generator on the thread
// that plays the strokes. Auto audition also starts here.
//
// The real-time output and the MIDI export each have one, around their own
// player and tracker, so an export never touches what the real-time side
// plays. Every OutputStage call is [rt] on the thread that drives the context.
//
// Auto audition plays the whole-chord audition stroke at this velocity.

#include "realtime/OutputStage.h"

#include <atomic>
#include <cstdint>

namespace ptx {

class ChordTracker;
class PendingVoicing;
class Player;
class RtContext;
class SongEngine;

inline constexpr int kAutoAuditionVelocity = 100;

class SongEngineStage final : public OutputStage {
public:
    SongEngineStage(SongEngine& engine, Player& player, ChordTracker& tracker, PendingVoicing& pending) noexcept;

    // [ui] The context the player is attached to (null: none).
    void attach(RtContext* context) noexcept;
    RtContext* context() const noexcept { return context_; }

    // [any] Chord tracking runs on every follow while set (the song plays).
    void setTracking(bool on) noexcept { tracking_.store(on, std::memory_order_release); }
    bool tracking() const noexcept { return tracking_.load(std::memory_order_acquire); }

    // [rt] Hands a published chord change to the strum generator.
    void takePendingVoicing() noexcept;

    // OutputStage. [rt]
    void deliver(const RtEvent& event, bool muted) noexcept override;
    void send(MidiMessage message) noexcept override;
    void followPosition(Tick position) noexcept override;
    void positionJumpedBack(Tick position) noexcept override;
    void contextStopped() noexcept override;

    // [any] Auto audition (Knobs 79 and 83) may play here; the export
    // leaves it out, since an audition is no part of the song.
    void setAutoAudition(bool on) noexcept { autoAudition_.store(on, std::memory_order_relaxed); }

private:
    void track(Tick position) noexcept;
    void autoAudition(Tick position) noexcept;

    SongEngine& engine_;
    Player& player_;
    ChordTracker& tracker_;
    PendingVoicing& pending_;
    RtContext* context_ = nullptr;
    std::atomic<bool> tracking_{false};
    std::atomic<bool> autoAudition_{true};
};

} // namespace ptx
