/*
 * Turns a song into a format 1 MIDI file at 240 ticks per quarter. renderSongAsMidiFile runs the
 * offline renderer at the form's tempo. It then places either a conductor track or an empty track
 * first, and the rendered notes second. The conductor track holds the name, the tempo and each
 * meter change, and ends at the render's end tick. For the player-file form, tempo and name come
 * from the chart settings; songTempo falls back to 120 outside 20..400 bpm.
 */
#include "song/MidiExport.h"

#include "realtime/MidiFile.h"
#include "song/ChartData.h"
#include "song/ChartGrid.h"
#include "song/OfflineRenderer.h"
#include "song/SongEngine.h"

#include <algorithm>
#include <bit>

namespace ptx {

namespace {

constexpr std::int32_t kMinSongTempo = 20;
constexpr std::int32_t kMaxSongTempo = 400;
constexpr std::int32_t kDefaultSongTempo = 120;
// A track name beyond this is no name anyone reads.
constexpr std::size_t kMaxTrackNameBytes = 255;

std::uint32_t microsPerQuarter(std::int32_t bpm)
{
    // 60,000,000 microseconds per minute over bpm: 120 bpm gives 500000. The clamp keeps a bpm of
    // zero or below from dividing by zero.
    return std::uint32_t(60000000 / std::clamp(bpm, 1, 60000000));
}

// FF 58: the beat value as a power of two (a beat value that is none, which
// only a foreign chart file can hold, is written as the power below it) and
// a metronome click on every beat.
void appendMeter(MidiTrack& track, const ChartMeter& meter)
{
    const auto beatValue = static_cast<std::uint32_t>(std::max<int>(meter.beatValue, 1));
    // Beat value 8 gives bit_width 4, so power 3. Beat value 6 gives power 2, the power below.
    const auto power = static_cast<std::uint8_t>(std::bit_width(beatValue) - 1);
    // The MIDI clock runs 24 per quarter, so 96 / beat value clicks each beat: 24 for quarters, 12
    // for eighths. The trailing 8 counts 32nd notes per quarter.
    const auto clocks = static_cast<std::uint8_t>(std::max<std::uint32_t>(96 / beatValue, 1));
    track.appendTimeSignature(static_cast<std::uint8_t>(std::clamp<int>(meter.beats, 1, 255)), power, clocks, 8);
}

// The player's file's first track: name, tempo and every meter change,
// ending with the song.
MidiTrack conductorTrack(const ChartData& chart, const MidiExportForm& form, std::int32_t end)
{
    MidiTrack track;
    if (!form.name.empty()) {
        track.appendDelta(0);
        // The name is cut to 255 bytes.
        track.appendMetaText(kMetaTrackName, std::string_view(form.name).substr(0, kMaxTrackNameBytes));
    }
    track.appendDelta(0);
    track.appendTempo(microsPerQuarter(form.bpm));
    ChartGridCursor grid(chart.meterChanges(), kSongTicksPerQuarter);
    for (const MeterChangeEntry& change : chart.meterChanges()) {
        // Each meter change lands at the start tick of its measure on the chart's grid.
        track.appendDeltaTo(grid.tickOf({change.measure, 0}));
        appendMeter(track, change.meter);
    }
    track.appendDeltaTo(end);
    track.appendEndOfTrack();
    return track;
}

MidiTrack emptyTrack()
{
    MidiTrack track;
    track.appendDelta(0);
    track.appendEndOfTrack();
    return track;
}

} // namespace

std::int32_t songTempo(const ChartData& chart)
{
    const auto lock = chart.lock();
    const std::int32_t value = chart.settings().value;
    return value >= kMinSongTempo && value <= kMaxSongTempo ? value : kDefaultSongTempo;
}

MidiExportForm MidiExportForm::playerFileOf(const SongEngine& engine, const std::string& fallbackName)
{
    const auto lock = engine.chart().lock();
    const std::string& title = engine.chart().settings().first;
    return MidiExportForm{true, songTempo(engine.chart()), title.empty() ? fallbackName : title};
}

MidiFile renderSongAsMidiFile(SongEngine& engine, const MidiExportForm& form,
                              const std::function<void(std::int32_t, std::int32_t)>& progress, std::uint64_t* refused)
{
    OfflineRenderSettings settings;
    settings.microsPerQuarter = microsPerQuarter(form.bpm);
    settings.playbackStart = form.playerFile;
    OfflineRender render = renderSongOffline(engine, settings, progress);
    // The refused count is reported only when the caller passes a place for it.
    if (refused)
        *refused = render.refused;

    MidiFile file;
    file.format = 1;
    file.division = std::int16_t(kSongTicksPerQuarter);
    file.tracks.resize(2);
    if (form.playerFile) {
        // The chart lock is held while the conductor track reads the meter changes.
        const auto lock = engine.chart().lock();
        file.tracks[0] = conductorTrack(engine.chart(), form, render.endTick);
    } else {
        file.tracks[0] = emptyTrack();
    }
    file.tracks[1] = std::move(render.notes);
    MidiTrack& notes = file.tracks[1];
    // The player file's note track ends at the render's end tick, as the conductor track does;
    // otherwise it ends right after its last event.
    if (form.playerFile)
        notes.appendDeltaTo(render.endTick);
    else
        notes.appendDelta(0);
    notes.appendEndOfTrack();
    return file;
}

void exportSongToMidi(SongEngine& engine, ByteStream& stream, const MidiExportForm& form,
                      const std::function<void(std::int32_t, std::int32_t)>& progress)
{
    renderSongAsMidiFile(engine, form, progress).write(stream);
}

} // namespace ptx
