#pragma once
// ChartData: the song as a chord chart. A number of measures, each cut into
// chord slots by the meter in force; chords on slots; rhythm patterns on a
// parallel pattern track; part labels and meter changes on measures; staffs
// for display. Next to the lists it keeps derived per-measure tables (the
// meter, the staff, and per slot the chord and pattern entry in force) so the
// editor and the real-time engine find what is in force at a position in
// constant time.
//
// Time base: 240 ticks per quarter (kSongTicksPerQuarter) for every stored
// tick; the tick conversions take the caller's ticks per quarter.
//
// Threads: the editor edits, the real-time side reads during playback. One
// re-entrant lock guards everything: every lookup and every edit holds it for
// its whole run (edits call edits: setting a meter places chords, which may
// double a division, which may lengthen the song). Lookups never allocate;
// the real-time side takes tryLock() first and skips its work when the
// editor holds the lock. The lists (chords(), patterns(), ...) are read
// under lock().
//
// Invariants kept by every edit (rebuildTables): a meter change at measure 0
// and no two equal neighbours; a chord entry at (0, 0); no duplicate or
// invalid chord or pattern positions; a pattern never sounds past the next
// pattern entry; staffs cover the song without gaps.

#include "chords/Chord.h"
#include "chords/ChordVoicer.h"
#include "song/ChartPosition.h"
#include "strum/Pattern.h"

#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace ptx {

class ByteStream;
class KnobSet;
class RhythmLibrary;

struct ChordEntry {
    Chord chord;
    ChartPosition position;
};

struct PatternEntry {
    Pattern pattern;
    ChartPosition position;
    DisplayRect rect; // the chart view's display cache
};

// Told when the current position moves (playback, the view's cursor). The
// call may come from any thread, under the chart's lock: it must not block.
class ChartListener {
public:
    virtual ~ChartListener() = default;
    virtual void currentPositionChanged(ChartPosition) noexcept {}
};

// What reading the pattern track found: whether every library pattern it
// referenced was there, and the database's complaint when reading stopped
// on one (the caller shows both as warnings).
struct PatternTrackLoad {
    bool allFound = true;
    std::string databaseError;
};

// A whole chart at once (a text chart's, say): the lists as ChartData keeps
// them and the settings. Part changes carry their own label style.
struct ChartContent {
    std::int16_t songLength = kClearedSongLength;
    std::vector<MeterChangeEntry> meters;
    std::vector<ChordEntry> chords;
    std::vector<PartChange> parts;
    std::vector<PatternEntry> patterns;
    ChartSettings settings;
};

// The stored content of a chart exactly as it stands, less its settings:
// what an edit changes. The undo history keeps the parts an edit changed
// and puts them back.
struct ChartSnapshot {
    std::vector<ChordEntry> chords;
    std::vector<PatternEntry> patterns;
    std::vector<PartChange> partChanges;
    std::vector<MeterChangeEntry> meterChanges;
    std::vector<Staff> staffs;
    std::int16_t songLength = 0;
};

// The chart body version written by writeChartSection.
inline constexpr std::int32_t kChartSectionVersion = 16;

class ChartData {
public:
    // [ui] A cleared chart; `knobs` voices the chords (it must outlive the chart).
    explicit ChartData(const KnobSet& knobs);
    ChartData(const ChartData&) = delete;
    ChartData& operator=(const ChartData&) = delete;

    // [ui] The one re-entrant lock.
    std::unique_lock<std::recursive_mutex> lock() const;
    // [rt] Without waiting; check owns_lock() and skip the work when it fails.
    std::unique_lock<std::recursive_mutex> tryLock() const noexcept;

    // Lookups [any]: each takes the lock itself and never allocates.
    // The chord entry in force at a position (null for an invalid position).
    const ChordEntry* chordAt(ChartPosition) const noexcept;
    bool chordStartsAt(ChartPosition) const noexcept;
    // True when the slot holds no chord in force or a no-chord.
    bool isChordOrNoChordAt(ChartPosition) const noexcept;
    // The entries after and before the one in force, in list order (null at the ends).
    const ChordEntry* nextChordAfter(ChartPosition) const noexcept;
    const ChordEntry* previousChordBefore(ChartPosition) const noexcept;
    // The pattern entry in force at a tick (240 per quarter), or null / -1.
    const PatternEntry* patternAt(std::int32_t chartTick) const noexcept;
    std::int32_t patternIndexAt(std::int32_t chartTick) const noexcept;
    // Measures beyond the song take the last measure's meter, negative ones the first's.
    std::int16_t divisionOf(int measure) const noexcept;
    ChartMeter meterOf(int measure) const noexcept;
    bool isBeatSlot(ChartPosition) const noexcept;
    // At least 1 for any positive tpq, so callers may divide by them.
    std::int32_t ticksPerSlot(int measure, std::int32_t tpq) const noexcept;
    std::int32_t ticksPerBeat(int measure, std::int32_t tpq) const noexcept;
    std::int32_t tickOf(ChartPosition, std::int32_t tpq) const noexcept;
    PositionAndRemainder positionOf(std::int32_t tick, std::int32_t tpq) const noexcept;
    std::int16_t songLength() const noexcept;
    int firstMeasureOfStaff(int staff) const noexcept; // 0 for a staff that does not exist
    bool isValid(ChartPosition) const noexcept;

    // The lists, read under lock() [ui] or tryLock() [rt]; they stay valid
    // until the next edit.
    const std::vector<ChordEntry>& chords() const noexcept { return chords_; }
    const std::vector<PatternEntry>& patterns() const noexcept { return patterns_; }
    const std::vector<PartChange>& partChanges() const noexcept { return partChanges_; }
    const std::vector<MeterChangeEntry>& meterChanges() const noexcept { return meterChanges_; }
    const std::vector<Staff>& staffs() const noexcept { return staffs_; }
    ChartSettings& settings() noexcept { return settings_; }
    const ChartSettings& settings() const noexcept { return settings_; }
    // The chart body version last read or written.
    std::int32_t version() const noexcept { return version_; }
    // [ui] Copies of the selected chord entries, for the view's commands;
    // setMeter empties it.
    std::vector<ChordEntry>& selection() noexcept { return selection_; }

    // Edits [ui]: each holds the lock and leaves the tables up to date.
    void clear();
    // Everything replaced by `content` with one rebuild, as reading a chart
    // file does (staffs: one default staff; the selection is emptied).
    // Entries are normalised like a file's: sorted, invalid ones and
    // duplicates dropped; every chord is voiced once, in order.
    void replaceContent(ChartContent content);
    // Voices every table chord again at its own position with the Knobs as
    // they are now; user chords keep their notes.
    void refreshTableChords();
    void setChord(ChartPosition, const Chord&);
    void deleteChord(ChartPosition);
    void setPattern(ChartPosition, const Pattern&);
    void removePatternAt(ChartPosition);
    void insertMeasures(int at, int n);
    void deleteMeasures(int at, int n);
    void setSongLength(int n);
    // count -1: up to the next meter change. Throws std::invalid_argument
    // for a meter the chart cannot hold (isUsableMeter).
    void setMeter(int measure, ChartMeter, int count);
    // Chords in time order, ticks counted from `base`; see ChartData.cpp.
    void placeChordsByTime(ChartPosition base, std::span<const std::pair<Chord, std::int32_t>> chords);
    // Patterns in time order, ticks from the song start.
    void placePatternsByTime(std::span<const std::pair<Pattern, std::int32_t>> entries);
    void insertPartChange(int measure);
    void deletePartChange(int measure);
    // The style of the first part change; 0 (numbers) without part changes.
    std::int32_t partLabelStyle() const noexcept;
    void setPartLabelStyle(std::int32_t);
    void setStaffMeasures(int staff, int n);
    void setStaffMeasuresToEnd(int staff, int n);
    // [ui] A copy of the content, and the content put back whole (under
    // the lock, the tables rebuilt; the chords keep the voicings they come
    // with, so a snapshot taken from this chart comes back exactly).
    ChartSnapshot snapshot() const;
    void restore(ChartSnapshot snapshot);
    // [ui] Every chord voiced again, in order.
    void revoiceAll();
    // [ui] This chart becomes a copy of `other`: content, tables, settings,
    // version, counts and the voicer's memory (the chords keep their
    // voicings). A read goes into the copy and, once whole, back by adopt.
    void copyFrom(const ChartData& other);
    // [ui] Takes over what `other` holds (content, tables, settings,
    // version, counts, the voicer's memory) in one swap under the lock, as
    // if what was read into `other` had been read here; `other` gets this
    // chart's old content. Both charts voice with the same Knob values.
    void adopt(ChartData& other);
    // [any] The Knobs that voice the chords.
    const KnobSet& knobs() const noexcept { return voicer_.knobs(); }

    // The current position [any]: playback and the view's cursor set it
    // from a chart tick; the listener hears of every move.
    void setCurrentTick(std::int32_t chartTick);
    ChartPosition currentPosition() const noexcept;
    std::int32_t currentTick() const noexcept;
    std::int32_t currentChordTick() const noexcept; // the start of the chord in force there
    void setListener(ChartListener*) noexcept;
    // [any] Counts every edit (the last-state save compares it).
    std::int32_t changeCount() const noexcept;
    // [any] Counts the chart sections read into this chart: edits recorded
    // before a read belong to another chart.
    std::int32_t loadCount() const noexcept;

    // The byte sections [ui] (ChartSections.cpp). Writers throw StreamError
    // from the stream. Readers throw StreamError on a short or damaged
    // stream; what was read before the failure stays, and the chart is
    // always consistent afterwards.
    void writeChartSection(ByteStream&) const;
    void readChartSection(ByteStream&);
    void writePatternTrack(ByteStream&) const;
    // `library` may be null: a reference to a library pattern then counts as not found.
    PatternTrackLoad readPatternTrack(ByteStream&, RhythmLibrary*);

private:
    // One per chord slot of the song: the entries in force (indices into
    // chords_ and patterns_, -1 none).
    struct SlotRecord {
        std::int32_t chord = -1;
        std::int32_t pattern = -1;
    };
    struct MeasureRecord {
        ChartMeter meter;
        std::int32_t staff = 0;
        std::int32_t firstSlot = 0; // into slots_
        std::int32_t firstTick = 0; // at 240 per quarter
    };

    // ChartData.cpp: the derived tables and the chord edits.
    void rebuildTables(bool revoice = true);
    void ensureMeterChanges();
    void buildMeasureTable();
    void placeChordsInTable();
    void placePatternsInTable();
    void layOutStaffs();
    void refreshChord(Chord&) noexcept;
    void stackStaffDisplay() noexcept;
    void updateCurrentChord() noexcept;
    void notifyPosition() noexcept;
    void touched() noexcept { ++changeCount_; }
    std::int32_t slotIndex(ChartPosition) const noexcept; // -1 for an invalid position
    int meterChangeIndexAt(int measure) const noexcept;
    void setMeterAt(int measure, ChartMeter);
    void putChord(ChartPosition, const Chord&);
    void putPattern(ChartPosition, const Pattern&);

    // ChartTiming.cpp: the grid, unlocked (callers hold the lock).
    ChartMeter meterOfUnlocked(int measure) const noexcept;
    std::int32_t tickOfUnlocked(ChartPosition, std::int32_t tpq) const noexcept;
    PositionAndRemainder positionOfUnlocked(std::int32_t tick, std::int32_t tpq) const noexcept;
    ChartPosition slotAfter(ChartPosition) const noexcept;
    bool isValidUnlocked(ChartPosition) const noexcept;

    // PlaceByTime.cpp
    bool doubleDivision(int measure);
    void growSongTo(int measure);

    mutable std::recursive_mutex mutex_;
    ChordVoicer voicer_;
    std::int32_t changeCount_ = 0;
    std::int32_t loadCount_ = 0;
    ChartPosition currentPosition_;
    std::int32_t currentTick_ = 0;
    std::int32_t currentChordTick_ = 0;
    ChartListener* listener_ = nullptr;

    std::vector<ChordEntry> selection_;
    ChartSettings settings_;
    mutable std::int32_t version_ = kChartSectionVersion; // the writer records 16 too
    std::vector<MeasureRecord> measures_;
    std::vector<SlotRecord> slots_;
    std::vector<ChordEntry> chords_;
    std::vector<PatternEntry> patterns_;
    std::vector<PartChange> partChanges_;
    std::vector<Staff> staffs_;
    std::vector<MeterChangeEntry> meterChanges_;
    std::int16_t songLength_ = kClearedSongLength;
};

} // namespace ptx
