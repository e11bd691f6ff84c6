#pragma once
// SongEngine: the generator of one plug-in instance. It owns the Knob values,
// the chord chart, the current pattern and the pattern bank, the playback
// settings, the editor layout and the output block of the song, and the
// real-time player with its chord tracking. The plug-in drives it from the
// host's clock or the audio clock; the editor edits what it owns; the command
// line tool loads, saves and exports songs through it.
//
// Playback. The plug-in attaches the output context (attachContext), starts
// the engine at a host tick and hands it each tick range to generate
// (renderRange), on the host's real-time thread or the audio thread. The
// engine renders the pattern track into the context's queue; the context
// delivers the due strokes to the engine's stage, where chord tracking keeps
// the chord in force (pushed ahead by knob 76) and the player strums it.
//   - Rhythm source 0 and 1 render the chart's pattern track, 2 none (only
//     strokes posted by the editor play). With single-pattern playback on,
//     the current pattern plays instead, as one entry from tick 0 to the end
//     of the song.
//   - Instant mode renders exactly the ranges handed over; buffered mode
//     renders ahead by the strip step ("Undocumented" / "StripHoleStep",
//     ticks at 240 per quarter, default 240). Loading a song turns instant
//     mode on.
//   - A range that finds the chart locked by the editor renders nothing; the
//     next range starts where the last one ended, so nothing is lost.
//
// Auto audition (knob 83 `AUau`, only while knob 79 `AU__` is on): while the
// engine plays, each chord that tracking brings into force is auditioned as
// the chart view's whole-chord audition when no strokes come from the
// pattern track at that tick: the rhythm source renders none, no pattern
// entry is in force there, or the pattern in force (the current pattern with
// single-pattern playback) has no events.
//
// Threads. [ui] calls come on the editor's or the tool's thread; [rt] calls
// on the thread that drives the attached context. The chart, the current
// pattern and the bank are read by the real-time side under the chart lock
// (tryLock): UI code edits all three under chart().lock().
//
// Display events (the chart position, kind 5; a pattern announcement, kind
// 6; the player's keyboard and lamp events) reach the display listener on
// the real-time thread; it must post, never block.

#include "platform/TunableInt.h"
#include "song/Player.h"
#include "realtime/RtSource.h"
#include "realtime/TimeTypes.h"
#include "song/ChartData.h"
#include "song/ChordTracker.h"
#include "song/PatternTrackRenderer.h"
#include "song/PendingVoicing.h"
#include "song/SongEngineStage.h"
#include "song/SongKnobSet.h"
#include "song/SongState.h"
#include "strum/Pattern.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace ptx {

class ByteStream;
class Prompter;
class RhythmLibrary;
class RtContext;
class TempoMap;
class TimedEventSink;

// Buffered mode's look-ahead at 240 per quarter ("Undocumented" / "StripHoleStep").
inline constexpr TunableInt kStripHoleStep{"StripHoleStep", 240, 1, 960 * 16};

// Where the engine's display events go: the editor frame. [rt] Must not block.
class SongDisplayListener {
public:
    virtual ~SongDisplayListener() = default;
    virtual void displayEvent(std::uint32_t item) noexcept = 0;
};

class SongEngine : public RtSource, public PlayerListener, private ChordDisplay, private KnobListener {
public:
    // [ui] `library` may be null (inline patterns only).
    SongEngine(RhythmLibrary* library, Prompter& prompter);
    ~SongEngine() override;
    SongEngine(const SongEngine&) = delete;
    SongEngine& operator=(const SongEngine&) = delete;

    // ---- What the engine owns ------------------------------------------
    KnobSet& knobs() noexcept { return knobs_; }               // [any]
    SongKnobSet& songKnobs() noexcept { return knobs_; }       // [ui] listeners
    ChartData& chart() noexcept { return chart_; }             // [any]
    const ChartData& chart() const noexcept { return chart_; } // [any]
    Pattern& currentPattern() { return currentPattern_; }      // [ui] under chart().lock()
    const Pattern& currentPattern() const { return currentPattern_; } // [ui] under chart().lock()
    std::vector<Pattern>& bank() { return bank_; }             // [ui] under chart().lock()
    SongLayout& layout() noexcept { return layout_; }          // [ui]
    std::optional<SongExtensionBlock>& extension() noexcept { return extension_; } // [ui]
    RhythmLibrary* library() const noexcept { return library_; } // [any]
    Prompter& prompter() noexcept { return prompter_; }        // [ui]
    Player& player() noexcept { return player_; }              // [any] the real-time player

    // [any] Rhythm source (RhythmSource values; others are clamped).
    std::int32_t rhythmSource() const noexcept { return rhythmSource_.load(std::memory_order_relaxed); }
    void setRhythmSource(std::int32_t source) noexcept;
    // [any] Instant (true) or buffered playback.
    bool instant() const noexcept { return instant_.load(std::memory_order_relaxed); }
    void setInstant(bool instant) noexcept { instant_.store(instant, std::memory_order_relaxed); }
    // [any] Buffered look-ahead at 240 per quarter (clamped to kStripHoleStep).
    std::int32_t stripStep() const noexcept { return stripStep_.load(std::memory_order_relaxed); }
    void setStripStep(std::int32_t ticks) noexcept;
    // [any] The current pattern plays instead of the chart's pattern track.
    bool singlePattern() const noexcept { return singlePattern_.load(std::memory_order_relaxed); }
    void setSinglePattern(bool on) noexcept { singlePattern_.store(on, std::memory_order_relaxed); }

    // ---- Files [ui] ------------------------------------------------------
    // Never throws for file content: ok=false with an error text on a short
    // or damaged stream. Turns instant mode on.
    SongLoad readSong(ByteStream& stream);
    // [ui] The same, telling `prompter` instead of the engine's what the read finds.
    SongLoad readSong(ByteStream& stream, Prompter& prompter);
    void writeSong(ByteStream& stream) const; // throws StreamError
    bool loadSong(const std::filesystem::path& path);
    bool saveSong(const std::filesystem::path& path); // atomic
    bool loadChart(const std::filesystem::path& path);
    bool saveChart(const std::filesystem::path& path); // atomic

    // ---- MIDI export [ui] ------------------------------------------------
    // Renders the whole song through a player of its own into a Standard
    // MIDI File (format 1, 2 tracks, 240 per quarter, the first track holding
    // only its End of Track; strum milliseconds at `hostBpm`): the export of
    // the plug-in (song/MidiExport.h has the other form). progress(done,
    // total) in chart ticks, may be empty. Throws StreamError when the
    // stream fails.
    void renderSongToMidi(ByteStream& stream,
                          const std::function<void(std::int32_t, std::int32_t)>& progress = {},
                          std::int32_t hostBpm = 120);
    // [ui] End of the last pattern entry at 240 per quarter; 0 without entries.
    std::int32_t songEndTick() const;

    // ---- Output context [ui] ----------------------------------------------
    // Opens `context` with this engine as its source and the real-time
    // player as its output stage, and copies Knobs 14..16 into it. False when
    // the context could not allocate its buffers. `tempoMap` is the map
    // behind the context's conversions (null: none), for the push cache.
    bool attachContext(RtContext& context, const TempoMap* tempoMap = nullptr);
    // [ui] Closes the attached context and detaches the player.
    void detachContext();
    RtContext* context() const noexcept { return stage_.context(); } // [any]

    // ---- Playback ------------------------------------------------------------
    // [any] Playback starts at `hostTick`: the chord in force there becomes
    // the pending chord and rendering starts there. The caller has located
    // the context.
    void start(Tick hostTick) noexcept;
    // [any] Playback stops (the caller stops the context).
    void stop() noexcept;
    // [rt] RtSource
    bool playing() const noexcept override { return playing_.load(std::memory_order_acquire); }

    // [rt] Renders the host ticks up to `to` (inclusive) into `context`
    // (instant mode; buffered mode renders further ahead), going on where the
    // previous range ended (`from` is that tick unless a range was skipped;
    // start() sets where the first range begins). Nothing while stopped.
    void renderRange(Tick from, Tick to, RtContext& context) noexcept;

    // [rt] One window of the pattern track: the events in [windowStart,
    // windowEnd], every tick + offset (host ticks at ticksPerQuarter), with the
    // engine's rhythm source and single-pattern setting. On return windowEnd
    // is how far the window was rendered (less when the queue filled up).
    // False when the chart was locked: nothing rendered, windowEnd unchanged.
    // Keeps no state, so the export renders through it as well.
    bool renderPatternTrack(Tick windowStart, RtContext& context, Tick offset, std::int32_t ticksPerQuarter,
                            Tick& windowEnd) noexcept;

    // [any] The window as renderPatternTrack renders it, for a caller that
    // already holds the chart lock (the offline renderer holds it for the
    // whole song): into any sink, and with `cursor` (may be null) walking
    // the chart's pattern track forward instead of searching it.
    RenderResult renderTrackWindow(TimedEventSink& sink, const RenderWindow& window,
                                   ChartTrackCursor* cursor) const noexcept;

    // [rt] Chord tracking at a host tick of the attached context (the stage
    // does it on every follow while the song plays).
    void followPosition(Tick hostTick) noexcept;
    // The chord at `position` becomes the pending chord at once (after a
    // locate; the chart view's audition). [ui] waits for the chart lock;
    // with `realTime` [rt] it only tries (false: busy, try again).
    bool gotoChordAt(ChartPosition position, bool realTime = false) noexcept;
    // [rt] PlayerListener: the push request.
    void pushChordChange() noexcept override;
    // [any] The chord in force (measure -1: none yet).
    ChartPosition currentChord() const noexcept { return tracker_.currentChord(); }

    // [rt] RtSource: due side events and the player's display events.
    void displayEvent(std::uint32_t item) noexcept override;
    // [ui] Where display events go (null: nowhere). Returns once no call to
    // the previous listener is still running on the real-time side, so the
    // caller may destroy it.
    void setDisplayListener(SongDisplayListener* listener) noexcept;
    // [any] The index of the pattern entry last announced (kSinglePatternIndex
    // for the single pattern), -1 none.
    std::int32_t announcedPattern() const noexcept { return announced_.load(std::memory_order_relaxed); }

    // [rt] Whether the pattern track sends strokes at `hostTick` (auto
    // audition asks); false when the chart is busy.
    bool trackHasStrokesAt(Tick hostTick, std::int32_t ticksPerQuarter) const noexcept;

private:
    friend class SongEngineStage;
    // The format's view of the engine; what a read finds goes to `told`
    // (null: the engine's prompter).
    SongState state(Prompter* told = nullptr);
    SongState state() const;

    void knobChanged(int index) noexcept override; // KnobListener: 14..16 into the context
    void copyOutputKnobs(RtContext& context) noexcept;
    bool renderWindow(RtContext& context, const RenderWindow& window, RenderResult& result) noexcept;

    SongKnobSet knobs_;
    ChartData chart_;
    Pattern currentPattern_;
    std::vector<Pattern> bank_;
    std::int32_t rhythmSourceValue_ = 0; // the song format's view, mirrored in rhythmSource_
    bool instantValue_ = true;
    SongLayout layout_;
    std::optional<SongExtensionBlock> extension_;
    RhythmLibrary* library_;
    Prompter& prompter_;

    std::atomic<std::int32_t> rhythmSource_{0};
    std::atomic<bool> instant_{true};
    std::atomic<std::int32_t> stripStep_{kStripHoleStep.defaultValue};
    std::atomic<bool> singlePattern_{false};
    std::atomic<bool> playing_{false};
    std::atomic<std::int32_t> renderedUpTo_{0}; // last host tick rendered
    std::atomic<bool> trackEnded_{false};
    std::atomic<std::int32_t> announced_{-1};
    std::atomic<SongDisplayListener*> displayListener_{nullptr};
    std::atomic<std::int32_t> displayCalls_{0}; // calls to the listener in progress

    PendingVoicing pending_;
    ChordTracker tracker_;
    Player player_;
    SongEngineStage stage_;
};

} // namespace ptx
