/*
 * Ties one song's knobs, chord chart, patterns and file state to a real-time player, and drives
 * playback from the host's tick ranges. File calls go through state(), a view that copies the
 * atomic settings into plain fields for the song format and mirrors the rhythm source back
 * afterwards. Playback runs in a fixed order: attachContext opens a context with the stage as its
 * output, start() resets the render position, and each renderRange renders from the tick after the
 * last one rendered. Rendering only try-locks the chart, so a range that finds it locked is caught
 * up by the next one.
 */
#include "song/SongEngine.h"

#include "platform/ByteStream.h"
#include "platform/MulDiv.h"
#include "realtime/RtContext.h"
#include "song/MidiExport.h"
#include "song/SongFiles.h"
#include "song/SongFormat.h"
#include "knobs/KnobIndex.h"

#include <algorithm>
#include <exception>
#include <thread>

namespace ptx {

namespace {

// The three output knobs copied into the context; knobChanged treats them as one index range, so
// kTranspose must be the lowest and kTimeShift the highest, with the velocity offset between them.
constexpr int kTranspose = knobIndex("CBkp");
constexpr int kVelocityOffset = knobIndex("CBvp");
constexpr int kTimeShift = knobIndex("CBtp");

constexpr std::int32_t kTrackOnly = std::int32_t(RhythmSource::TrackOnly);

} // namespace

// Members are built in declaration order: the chart needs the knobs, the tracker needs the chart,
// the pending voicing and this engine, and the stage comes last because it refers to the player
// and the tracker.
SongEngine::SongEngine(RhythmLibrary* library, Prompter& prompter)
    : chart_(knobs_)
    , library_(library)
    , prompter_(prompter)
    , tracker_(chart_, knobs_, pending_, this)
    , player_(knobs_)
    , stage_(*this, player_, tracker_, pending_)
{
    currentPattern_.computeLength();
    knobs_.setPlayer(&player_);
    knobs_.addListener(this);
    player_.setListener(this);
}

SongEngine::~SongEngine()
{
    // The context is closed before the knob listener and the player are unhooked, so no real-time
    // call reaches a half-torn-down engine.
    detachContext();
    knobs_.removeListener(this);
    knobs_.setPlayer(nullptr);
}

void SongEngine::setRhythmSource(std::int32_t source) noexcept
{
    rhythmSource_.store(std::clamp(source, 0, kTrackOnly), std::memory_order_relaxed);
}

void SongEngine::setStripStep(std::int32_t ticks) noexcept
{
    stripStep_.store(kStripHoleStep.clamp(ticks), std::memory_order_relaxed);
}

// ---- Files -------------------------------------------------------------------

SongState SongEngine::state(Prompter* told)
{
    // The format reads and writes these plain copies, not the atomics; readSong and loadSong store
    // rhythmSourceValue_ back afterwards.
    rhythmSourceValue_ = rhythmSource();
    instantValue_ = instant();
    return SongState{knobs_, &chart_, currentPattern_, bank_, rhythmSourceValue_, instantValue_,
                     layout_, extension_, library_, told != nullptr ? *told : prompter_};
}

SongState SongEngine::state() const
{
    // The format only reads through a const state; the references are
    // non-const because the same view serves reading.
    return const_cast<SongEngine*>(this)->state();
}

SongLoad SongEngine::readSong(ByteStream& stream)
{
    return readSong(stream, prompter_);
}

SongLoad SongEngine::readSong(ByteStream& stream, Prompter& prompter)
{
    // Not under the chart's lock: the song is read into values of its own
    // while playback goes on, and taken over under the lock in one step.
    SongLoad load;
    {
        // A failed read is turned into ok=false with the exception text. The rhythm source is
        // still mirrored back and passed through the clamp, so a value outside 0..kTrackOnly never
        // reaches the atomic.
        SongState st = state(&prompter);
        try {
            load = ptx::readSong(stream, st);
        } catch (const std::exception& e) {
            load.ok = false;
            load.error = e.what();
        }
        setRhythmSource(rhythmSourceValue_);
    }
    // A song always starts in instant mode.
    setInstant(true);
    return load;
}

void SongEngine::writeSong(ByteStream& stream) const
{
    const auto lock = chart_.lock();
    ptx::writeSong(stream, state());
}

bool SongEngine::loadSong(const std::filesystem::path& path)
{
    bool ok = false;
    {
        SongState st = state();
        ok = loadSongFile(path, st);
        setRhythmSource(rhythmSourceValue_);
    }
    setInstant(true);
    return ok;
}

bool SongEngine::saveSong(const std::filesystem::path& path)
{
    const auto lock = chart_.lock();
    return saveSongFile(path, state());
}

bool SongEngine::loadChart(const std::filesystem::path& path)
{
    const auto lock = chart_.lock();
    return loadChartFile(path, chart_, library_, prompter_);
}

bool SongEngine::saveChart(const std::filesystem::path& path)
{
    const auto lock = chart_.lock();
    return saveChartFile(path, chart_);
}

// ---- Export --------------------------------------------------------------------

void SongEngine::renderSongToMidi(ByteStream& stream, const std::function<void(std::int32_t, std::int32_t)>& progress,
                                  std::int32_t hostBpm)
{
    exportSongToMidi(*this, stream, MidiExportForm::plugin(hostBpm), progress);
}

std::int32_t SongEngine::songEndTick() const
{
    const auto lock = chart_.lock();
    const auto& entries = chart_.patterns();
    if (entries.empty())
        return 0;
    const PatternEntry& last = entries.back();
    // A stored length below 1 falls back to the length taken from the pattern's data. Example: the
    // last entry starts at tick 1920 and its length is 960, so the song ends at 2880.
    const std::int32_t length = last.pattern.length >= 1 ? last.pattern.length : last.pattern.data.songLength();
    return chart_.tickOf(last.position, kSongTicksPerQuarter) + length;
}

// ---- Output context ---------------------------------------------------------------

bool SongEngine::attachContext(RtContext& context, const TempoMap* tempoMap)
{
    // Only one context is attached at a time. If opening fails, the old context is already closed
    // and none is attached.
    detachContext();
    if (!context.open(*this, stage_))
        return false;
    tracker_.setTempoMap(tempoMap);
    stage_.attach(&context);
    copyOutputKnobs(context);
    return true;
}

void SongEngine::detachContext()
{
    if (RtContext* context = stage_.context()) {
        context->close();
        stage_.attach(nullptr);
    }
}

void SongEngine::copyOutputKnobs(RtContext& context) noexcept
{
    context.setTranspose(std::int8_t(knobs_.value(kTranspose)));
    context.setVelocityOffset(std::int8_t(knobs_.value(kVelocityOffset)));
    context.setTimeShift(knobs_.value(kTimeShift));
}

void SongEngine::knobChanged(int index) noexcept
{
    // Only changes to the three output knobs are passed on, and only while a context is attached.
    if (index < kTranspose || index > kTimeShift)
        return;
    if (RtContext* context = stage_.context())
        copyOutputKnobs(*context);
}

// ---- Playback ---------------------------------------------------------------------

void SongEngine::start(Tick hostTick) noexcept
{
    // The first renderRange starts at renderedUpTo_ + 1, which is hostTick. The relaxed stores and
    // the reset come before the release store of playing_, so a thread that sees playing() true
    // through its acquire load also sees the reset values.
    renderedUpTo_.store(hostTick.value - 1, std::memory_order_relaxed);
    trackEnded_.store(false, std::memory_order_relaxed);
    tracker_.requestReset();
    player_.playbackStarted();
    stage_.setTracking(true);
    playing_.store(true, std::memory_order_release);
}

void SongEngine::stop() noexcept
{
    playing_.store(false, std::memory_order_release);
    stage_.setTracking(false);
}

bool SongEngine::renderWindow(RtContext& context, const RenderWindow& window, RenderResult& result) noexcept
{
    // The real-time side never waits for the editor: a held chart lock returns false and leaves
    // result untouched.
    const auto lock = chart_.tryLock();
    if (!lock.owns_lock())
        return false;
    result = renderTrackWindow(context, window, nullptr);
    return true;
}

RenderResult SongEngine::renderTrackWindow(TimedEventSink& sink, const RenderWindow& window,
                                           ChartTrackCursor* cursor) const noexcept
{
    // With the track-only source nothing is rendered, but the whole window is reported as reached,
    // so rendering moves on.
    if (rhythmSource() == kTrackOnly)
        return RenderResult{window.windowEnd, false, true, Tick{0}};
    if (singlePattern()) {
        // A single pattern plays from tick 0 to the tick of the chart's song length (measure
        // songLength, beat 0).
        const std::int32_t songEnd = chart_.tickOf({chart_.songLength(), 0}, kSongTicksPerQuarter);
        return renderSinglePattern(currentPattern_, songEnd, sink, window);
    }
    return cursor ? cursor->render(sink, window) : renderChartTrack(chart_, sink, window);
}

bool SongEngine::renderPatternTrack(Tick windowStart, RtContext& context, Tick offset, std::int32_t ticksPerQuarter,
                                    Tick& windowEnd) noexcept
{
    RenderResult result;
    if (!renderWindow(context, RenderWindow{windowStart, windowEnd, offset, ticksPerQuarter}, result))
        return false;
    // windowEnd changes only when the window was rendered, so a caller that finds the chart locked
    // can retry the same window.
    windowEnd = result.reached;
    return true;
}

void SongEngine::renderRange(Tick from, Tick to, RtContext& context) noexcept
{
    if (!playing() || trackEnded_.load(std::memory_order_relaxed))
        return;
    const std::int32_t q = context.ticksPerQuarter();
    const bool buffered = !instant();
    // Ranges follow each other (a locate starts again); a range the chart lock
    // made us skip is rendered now, late rather than never.
    (void)from;
    // The start comes from what was rendered, not from `from`. A range that was skipped or cut
    // short by a full queue is picked up here.
    const Tick start = Tick{renderedUpTo_.load(std::memory_order_relaxed)} + Tick{1};
    // The strip step is converted from song ticks per quarter to the context's. Example: with a
    // step of 240 at 960 per quarter, to = 1000 gives end = 1960.
    const Tick end = buffered ? to + Tick{MulDiv(stripStep(), q, kSongTicksPerQuarter)} : to;
    // This is reached when earlier rendering already went past `to`, for example during buffered
    // look-ahead.
    if (end < start)
        return;
    RenderResult result;
    if (!renderWindow(context, RenderWindow{start, end, context.timeShift(), q}, result))
        return; // the editor holds the chart: the next range starts here again
    // trackEnded_ blocks every later range until start() clears it. A full queue does not count as
    // the end, because what it could not take is rendered later.
    renderedUpTo_.store(result.reached.value, std::memory_order_relaxed);
    // Buffered playback of the track ends with its last entry.
    if (buffered && result.trackEnded && !result.queueFull)
        trackEnded_.store(true, std::memory_order_relaxed);
}

void SongEngine::followPosition(Tick hostTick) noexcept
{
    if (RtContext* context = stage_.context())
        tracker_.follow(hostTick, *context);
}

bool SongEngine::gotoChordAt(ChartPosition position, bool realTime) noexcept
{
    return tracker_.gotoChordAt(position, realTime);
}

void SongEngine::pushChordChange() noexcept
{
    if (RtContext* context = stage_.context())
        tracker_.pushChordChange(*context);
}

void SongEngine::displayEvent(std::uint32_t item) noexcept
{
    // The low byte holds the event kind and the rest holds the entry index. Example: (3 << 8) |
    // kPatternAnnouncement stores 3 in announced_.
    if ((item & 0xFF) == kPatternAnnouncement) {
        const std::uint32_t index = item >> 8;
        announced_.store(index == kSinglePatternIndex ? std::int32_t(kSinglePatternIndex) : std::int32_t(index),
                         std::memory_order_relaxed);
    }
    // Counted before the listener is read, so setDisplayListener() can wait
    // for this call to end (sequentially consistent on both sides).
    displayCalls_.fetch_add(1);
    // The listener is loaded after the counter is raised, so once setDisplayListener has stored a
    // new listener and seen the count at zero, no call can still be using the old one.
    if (SongDisplayListener* listener = displayListener_.load())
        listener->displayEvent(item);
    displayCalls_.fetch_sub(1);
}

void SongEngine::setDisplayListener(SongDisplayListener* listener) noexcept
{
    displayListener_.store(listener);
    // Spins rather than blocks, because the call being waited on only forwards one event.
    while (displayCalls_.load() != 0)
        std::this_thread::yield(); // a display event is being posted: a few instructions
}

bool SongEngine::trackHasStrokesAt(Tick hostTick, std::int32_t ticksPerQuarter) const noexcept
{
    if (rhythmSource() == kTrackOnly)
        return false;
    const auto lock = chart_.tryLock();
    if (!lock.owns_lock())
        return true; // unknown: no audition rather than one too many
    if (singlePattern())
        return currentPattern_.data.hasEvents();
    // Negative host ticks count as 0. The tick is then converted to song ticks: host tick 1920 at
    // 960 per quarter gives chart tick 480.
    const std::int32_t chartTick = MulDiv(std::max(hostTick.value, 0), kSongTicksPerQuarter, ticksPerQuarter);
    const PatternEntry* entry = chart_.patternAt(chartTick);
    return entry != nullptr && entry->pattern.data.hasEvents();
}

} // namespace ptx
