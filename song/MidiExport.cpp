#include "song/MidiExport.h"

#include "realtime/RecordingContext.h"
#include "song/ChordTracker.h"
#include "song/PendingVoicing.h"
#include "song/SongEngine.h"
#include "song/SongEngineStage.h"

#include <algorithm>
#include <new>

namespace ptx {

namespace {

constexpr int kTranspose = 14;      // CBkp
constexpr int kVelocityOffset = 15; // CBvp
constexpr int kTimeShift = 16;      // CBtp

// The recording's source: always playing; display events go nowhere.
class ExportSource final : public RtSource {
public:
    bool playing() const noexcept override { return true; }
    void displayEvent(std::uint32_t) noexcept override {}
};

// The export's own player, chord tracker and voicing hand-over.
struct ExportRig {
    explicit ExportRig(SongEngine& engine)
        : tracker(engine.chart(), engine.knobs(), pending, nullptr)
        , player(engine.knobs())
        , stage(engine, player, tracker, pending)
        , recording(std::int16_t(kSongTicksPerQuarter), kSongTicksPerQuarter)
    {
        const KnobSet& knobs = engine.knobs();
        recording.setTranspose(std::int8_t(knobs.value(kTranspose)));
        recording.setVelocityOffset(std::int8_t(knobs.value(kVelocityOffset)));
        recording.setTimeShift(knobs.value(kTimeShift));
    }

    ExportSource source;
    PendingVoicing pending;
    ChordTracker tracker;
    Player player;
    SongEngineStage stage;
    RecordingContext recording;
};

} // namespace

void exportSongToMidi(SongEngine& engine, ByteStream& stream,
                      const std::function<void(std::int32_t, std::int32_t)>& progress)
{
    ExportRig rig(engine);
    RecordingContext& rec = rig.recording;
    if (!rec.open(rig.source, rig.stage))
        throw std::bad_alloc();
    rig.stage.attach(&rec);
    rig.stage.setTracking(true);
    rig.stage.setAutoAudition(false);
    rec.start();

    const std::int32_t end = engine.songEndTick();
    if (end > 0) {
        // The chart stays locked for the whole rendering (the real-time side
        // skips its blocks meanwhile); the renderer's tryLock re-enters it.
        const auto lock = engine.chart().lock();
        const Tick offset = rec.timeShift();
        // A negative time shift moves the first strokes before tick 0: start
        // there so they land on 0 instead of being lost.
        Tick from{std::min(0, offset.value)};
        const Tick last{end - 1};
        while (from <= last) {
            Tick windowEnd = std::min(from + Tick{kExportBlockTicks - 1}, last);
            if (!engine.renderPatternTrack(from, rec, offset, kSongTicksPerQuarter, windowEnd))
                break; // cannot happen: this thread holds the lock
            // A queue full of pending note-offs lets nothing in: move on
            // anyway (the context counts what it dropped) rather than spin.
            windowEnd = std::max(windowEnd, from);
            rec.advanceToTick(windowEnd, true);
            from = windowEnd + Tick{1};
            if (progress)
                progress(std::clamp(from.value, 0, end), end);
        }
        // The notes cut at the song's end leave there.
        rec.advanceToTick(Tick{end}, true);
    }
    rig.player.contextStopped(); // every string still sounding ends at the song's end
    rec.finish(stream);
    rec.close();
    rig.stage.attach(nullptr);
}

} // namespace ptx
