/*
 * Holds a chord chart under one recursive mutex: its chords, patterns, part changes, meter changes
 * and staff layout. Two tables are derived from these lists. measures_ gives each measure its
 * meter, first slot and first tick, and slots_ gives each slot the index of the chord and pattern
 * in force. Edits change the lists and then either patch slots_ directly (setChord, deleteChord)
 * or call rebuildTables(). rebuildTables() normalises meters, rebuilds measures and slots, places
 * chords and patterns, lays out staffs, optionally revoices, then reclamps the current position
 * and notifies the listener. The mutex is recursive so that locked public methods can call one
 * another.
 */
#include "song/ChartData.h"

#include "chords/RevoiceMemo.h"

#include "chords/ChordType.h"
#include "platform/MemoryAdvice.h"
#include "strum/PatternData.h"

#include <algorithm>

namespace ptx {

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// The chord a cleared chart plays from its first slot: C, major triad.
Chord clearedChartChord() noexcept
{
    Chord chord;
    chord.clear();
    chord.root.letter = 0;
    chord.root.accidental = 0;
    return chord;
}

bool isNoChord(const Chord& chord) noexcept { return !chord.root.isNote(); }

template <typename Entry>
bool byPosition(const Entry& a, const Entry& b) noexcept
{
    return a.position < b.position;
}

template <typename Entry>
bool samePosition(const Entry& a, const Entry& b) noexcept
{
    return a.position == b.position;
}

// Sorts a list of entries by position, keeping file order among equals, and
// drops the invalid ones and every later duplicate.
template <typename Entry, typename Valid>
void normaliseEntries(std::vector<Entry>& list, Valid valid)
{
    // Lists are nearly always in order already; a stable sort would copy
    // every entry into a buffer all the same.
    if (!std::is_sorted(list.begin(), list.end(), byPosition<Entry>))
        std::stable_sort(list.begin(), list.end(), byPosition<Entry>);
    // Invalid positions go after the stable sort; unique then keeps the first of each run of equal
    // positions, which is the one earliest in file order.
    std::erase_if(list, [&](const Entry& e) { return !valid(e.position); });
    list.erase(std::unique(list.begin(), list.end(), samePosition<Entry>), list.end());
}

} // namespace

ChartData::ChartData(const KnobSet& knobs) : voicer_(knobs)
{
    clear();
    // changeCount_ is zeroed after clear(), so a freshly built chart reports a count of 0.
    changeCount_ = 0;
}

std::unique_lock<std::recursive_mutex> ChartData::lock() const
{
    return std::unique_lock<std::recursive_mutex>(mutex_);
}

std::unique_lock<std::recursive_mutex> ChartData::tryLock() const noexcept
{
    return std::unique_lock<std::recursive_mutex>(mutex_, std::try_to_lock);
}

// ---- lookups ------------------------------------------------------------------

std::int32_t ChartData::slotIndex(ChartPosition p) const noexcept
{
    // Callers hold the mutex. An invalid position gives -1; otherwise the result is the flat index
    // into slots_, so slot 2 of a measure whose firstSlot is 8 gives 10.
    if (!isValidUnlocked(p))
        return -1;
    return measures_[static_cast<std::size_t>(p.measure)].firstSlot + p.slot;
}

const ChordEntry* ChartData::chordAt(ChartPosition p) const noexcept
{
    Guard guard(mutex_);
    const std::int32_t slot = slotIndex(p);
    // slots_ stores chord indexes, so this is the entry in force at p, which may have started
    // before p.
    return slot < 0 ? nullptr : &chords_[static_cast<std::size_t>(slots_[static_cast<std::size_t>(slot)].chord)];
}

bool ChartData::chordStartsAt(ChartPosition p) const noexcept
{
    Guard guard(mutex_);
    const ChordEntry* entry = chordAt(p);
    return entry != nullptr && entry->position == p;
}

bool ChartData::isChordOrNoChordAt(ChartPosition p) const noexcept
{
    Guard guard(mutex_);
    const ChordEntry* entry = chordAt(p);
    return entry == nullptr || isNoChord(entry->chord);
}

const ChordEntry* ChartData::nextChordAfter(ChartPosition p) const noexcept
{
    Guard guard(mutex_);
    const ChordEntry* entry = chordAt(p);
    // chords_ stays sorted by position, so the neighbouring element is the next or previous chord
    // change.
    if (entry == nullptr || entry + 1 == chords_.data() + chords_.size())
        return nullptr;
    return entry + 1;
}

const ChordEntry* ChartData::previousChordBefore(ChartPosition p) const noexcept
{
    Guard guard(mutex_);
    const ChordEntry* entry = chordAt(p);
    if (entry == nullptr || entry == chords_.data())
        return nullptr;
    return entry - 1;
}

std::int32_t ChartData::patternIndexAt(std::int32_t chartTick) const noexcept
{
    Guard guard(mutex_);
    const PositionAndRemainder at = positionOfUnlocked(chartTick, kSongTicksPerQuarter);
    const std::int32_t slot = slotIndex(at.position);
    if (slot < 0)
        return -1;
    const std::int32_t index = slots_[static_cast<std::size_t>(slot)].pattern;
    if (index < 0)
        return -1;
    // A slot only partly covered by the pattern's length: the tick decides.
    const PatternEntry& entry = patterns_[static_cast<std::size_t>(index)];
    // Computed in 64 bits so that the start tick plus the length cannot overflow.
    const std::int64_t end = std::int64_t{tickOfUnlocked(entry.position, kSongTicksPerQuarter)} + entry.pattern.length;
    return chartTick < end ? index : -1;
}

const PatternEntry* ChartData::patternAt(std::int32_t chartTick) const noexcept
{
    Guard guard(mutex_);
    const std::int32_t index = patternIndexAt(chartTick);
    return index < 0 ? nullptr : &patterns_[static_cast<std::size_t>(index)];
}

std::int16_t ChartData::divisionOf(int measure) const noexcept
{
    Guard guard(mutex_);
    return meterOfUnlocked(measure).division;
}

ChartMeter ChartData::meterOf(int measure) const noexcept
{
    Guard guard(mutex_);
    return meterOfUnlocked(measure);
}

bool ChartData::isBeatSlot(ChartPosition p) const noexcept
{
    Guard guard(mutex_);
    const ChartMeter meter = meterOfUnlocked(p.measure);
    // With division at most beats, every slot is a beat; otherwise 4 beats over 8 slots make slots
    // 0, 2, 4 and 6 the beats.
    if (meter.division <= meter.beats)
        return true;
    return p.slot % (meter.division / meter.beats) == 0;
}

std::int16_t ChartData::songLength() const noexcept
{
    Guard guard(mutex_);
    return songLength_;
}

int ChartData::firstMeasureOfStaff(int staff) const noexcept
{
    Guard guard(mutex_);
    if (staff < 0 || static_cast<std::size_t>(staff) >= staffs_.size())
        return 0;
    return staffs_[static_cast<std::size_t>(staff)].firstMeasure;
}

bool ChartData::isValid(ChartPosition p) const noexcept
{
    Guard guard(mutex_);
    return isValidUnlocked(p);
}

std::int32_t ChartData::partLabelStyle() const noexcept
{
    Guard guard(mutex_);
    return partChanges_.empty() ? 0 : partChanges_.front().labelStyle;
}

// ---- current position -----------------------------------------------------------

void ChartData::setCurrentTick(std::int32_t chartTick)
{
    Guard guard(mutex_);
    // Negative ticks count as 0, and a tick past the song's end stops on the last slot of the last
    // measure.
    currentTick_ = std::max(chartTick, 0);
    ChartPosition p = positionOfUnlocked(currentTick_, kSongTicksPerQuarter).position;
    if (p.measure >= songLength_) {
        p.measure = static_cast<std::int16_t>(songLength_ - 1);
        p.slot = static_cast<std::int16_t>(meterOfUnlocked(p.measure).division - 1);
    }
    // The chord tick is refreshed on every call, but the listener hears only of a real change of
    // slot.
    const bool moved = p != currentPosition_;
    currentPosition_ = p;
    updateCurrentChord();
    if (moved)
        notifyPosition();
}

ChartPosition ChartData::currentPosition() const noexcept
{
    Guard guard(mutex_);
    return currentPosition_;
}

std::int32_t ChartData::currentTick() const noexcept
{
    Guard guard(mutex_);
    return currentTick_;
}

std::int32_t ChartData::currentChordTick() const noexcept
{
    Guard guard(mutex_);
    return currentChordTick_;
}

void ChartData::setListener(ChartListener* listener) noexcept
{
    Guard guard(mutex_);
    listener_ = listener;
}

std::int32_t ChartData::changeCount() const noexcept
{
    Guard guard(mutex_);
    return changeCount_;
}

std::int32_t ChartData::loadCount() const noexcept
{
    Guard guard(mutex_);
    return loadCount_;
}

void ChartData::notifyPosition() noexcept
{
    if (listener_ != nullptr)
        listener_->currentPositionChanged(currentPosition_);
}

// An edit may have taken the current position's measure or slot away: it
// then stands on the nearest slot that is left.
void ChartData::updateCurrentChord() noexcept
{
    ChartPosition& p = currentPosition_;
    // Relies on the tables being built and on slot 0 always having a chord entry, so every slot's
    // chord index is usable after clamping.
    p.measure = std::clamp<std::int16_t>(p.measure, 0, static_cast<std::int16_t>(songLength_ - 1));
    p.slot = std::clamp<std::int16_t>(p.slot, 0, static_cast<std::int16_t>(meterOfUnlocked(p.measure).division - 1));
    const std::int32_t slot = slotIndex(p);
    const ChordEntry& entry = chords_[static_cast<std::size_t>(slots_[static_cast<std::size_t>(slot)].chord)];
    currentChordTick_ = tickOfUnlocked(entry.position, kSongTicksPerQuarter);
}

// ---- the derived tables -----------------------------------------------------------

void ChartData::rebuildTables(bool revoice)
{
    // songLength_ is clamped before anything reads it, so the tables always have at least one
    // measure. The order matters: meters before measures, and measures before placement, which
    // uses their slot indexes and ticks.
    songLength_ = std::clamp<std::int16_t>(songLength_, 1, static_cast<std::int16_t>(kMaxSongLength));
    ensureMeterChanges();
    buildMeasureTable();
    placeChordsInTable();
    placePatternsInTable();
    layOutStaffs();
    if (revoice) {
        RevoiceMemo memo(voicer_);
        for (ChordEntry& entry : chords_)
            memo.apply(entry.chord, [this](Chord& chord) { refreshChord(chord); });
    }
    updateCurrentChord();
    notifyPosition();
}

void ChartData::ensureMeterChanges()
{
    // Unusable meters fall back to the default ChartMeter rather than being removed.
    for (MeterChangeEntry& change : meterChanges_)
        if (!isUsableMeter(change.meter))
            change.meter = ChartMeter{};
    std::stable_sort(meterChanges_.begin(), meterChanges_.end(),
        [](const MeterChangeEntry& a, const MeterChangeEntry& b) { return a.measure < b.measure; });
    // A change always exists at measure 0: an empty list gets a default one, and the earliest
    // change is moved to measure 0.
    if (meterChanges_.empty())
        meterChanges_.push_back({});
    meterChanges_.front().measure = 0;
    // Changes at or beyond the song's end have no measure to apply to.
    std::erase_if(meterChanges_, [&](const MeterChangeEntry& c) { return c.measure >= songLength_; });
    // Same measure: the first stands. Same meter as the change before: no change at all.
    std::vector<MeterChangeEntry> kept;
    kept.reserve(meterChanges_.size());
    // Example: changes at 0 (4/4), 0 (3/4) and 4 (4/4) keep only the first; the one at 4 repeats
    // 4/4 and is also dropped.
    for (const MeterChangeEntry& change : meterChanges_)
        if (kept.empty() || (change.measure != kept.back().measure && !(change.meter == kept.back().meter)))
            kept.push_back(change);
    meterChanges_ = std::move(kept);
}

void ChartData::buildMeasureTable()
{
    measures_.assign(static_cast<std::size_t>(songLength_), {});
    std::int32_t slot = 0;
    std::int32_t tick = 0;
    std::size_t change = 0;
    for (int m = 0; m < songLength_; ++m) {
        // change is the last meter change at or before m; the list is sorted, so it only moves
        // forward.
        while (change + 1 < meterChanges_.size() && meterChanges_[change + 1].measure <= m)
            ++change;
        MeasureRecord& record = measures_[static_cast<std::size_t>(m)];
        record.meter = meterChanges_[change].meter;
        record.firstSlot = slot;
        record.firstTick = tick;
        slot += record.meter.division;
        // A 4/4 measure gets kSongTicksPerQuarter * 4 ticks and a 6/8 measure kSongTicksPerQuarter
        // * 3; the integer division truncates.
        tick += kSongTicksPerQuarter * 4 * record.meter.beats / record.meter.beatValue;
    }
    // When more room is needed, a fresh vector is reserved and given the huge-page advice before
    // assign fills it; otherwise the existing storage is reused.
    if (slots_.capacity() < static_cast<std::size_t>(slot)) {
        std::vector<SlotRecord> fresh;
        fresh.reserve(static_cast<std::size_t>(slot));
        adviseHugePages(fresh.data(), fresh.capacity() * sizeof(SlotRecord));
        slots_ = std::move(fresh);
    }
    slots_.assign(static_cast<std::size_t>(slot), {});
}

void ChartData::placeChordsInTable()
{
    normaliseEntries(chords_, [this](ChartPosition p) { return isValidUnlocked(p); });
    // An empty list gets the cleared chord, and a list not starting at the first slot gets a
    // no-chord there, so slot 0 always has a chord entry.
    if (chords_.empty())
        chords_.push_back({clearedChartChord(), {}});
    else if (chords_.front().position != ChartPosition{})
        chords_.insert(chords_.begin(), ChordEntry{Chord{}, {}}); // Chord{} is the no-chord
    // Each entry fills the slots up to the next entry's first slot, and the last entry fills to
    // the end of the table.
    for (std::size_t i = 0; i < chords_.size(); ++i) {
        const std::int32_t from = slotIndex(chords_[i].position);
        const std::int32_t to = i + 1 < chords_.size() ? slotIndex(chords_[i + 1].position)
                                                       : static_cast<std::int32_t>(slots_.size());
        for (std::int32_t s = from; s < to; ++s)
            slots_[static_cast<std::size_t>(s)].chord = static_cast<std::int32_t>(i);
    }
}

void ChartData::placePatternsInTable()
{
    normaliseEntries(patterns_, [this](ChartPosition p) { return isValidUnlocked(p); });
    for (std::size_t i = 0; i < patterns_.size(); ++i) {
        Pattern& pattern = patterns_[i].pattern;
        // A length below 1 is recomputed from the pattern itself.
        if (pattern.length < 1)
            pattern.computeLength();
        const std::int64_t start = tickOfUnlocked(patterns_[i].position, kSongTicksPerQuarter);
        if (i + 1 < patterns_.size()) {
            const std::int64_t next = tickOfUnlocked(patterns_[i + 1].position, kSongTicksPerQuarter);
            // A pattern is cut where the next one starts: starting at 0 with length 960 and the
            // next at 480, its length becomes 480.
            if (start + pattern.length > next)
                pattern.length = static_cast<std::int32_t>(next - start);
        }
        const std::int64_t end = start + pattern.length;
        // Walks from the pattern's first slot across measures, marking every slot whose start tick
        // lies before the pattern's end; s restarts at 0 in each following measure.
        for (int m = patterns_[i].position.measure, s = patterns_[i].position.slot; m < songLength_; ++m, s = 0) {
            const MeasureRecord& measure = measures_[static_cast<std::size_t>(m)];
            const std::int32_t perSlot = kSongTicksPerQuarter * 4 * measure.meter.beats / measure.meter.beatValue
                / measure.meter.division;
            if (measure.firstTick + std::int64_t{perSlot} * s >= end)
                break;
            for (; s < measure.meter.division && measure.firstTick + std::int64_t{perSlot} * s < end; ++s)
                slots_[static_cast<std::size_t>(measure.firstSlot + s)].pattern = static_cast<std::int32_t>(i);
        }
    }
}

void ChartData::layOutStaffs()
{
    // There is always at least one staff to lay out.
    if (staffs_.empty())
        staffs_.push_back({});
    int measure = 0;
    std::size_t used = 0;
    auto layOut = [&](Staff& staff) {
        staff.measuresChosen = std::clamp<std::int16_t>(staff.measuresChosen, 1, static_cast<std::int16_t>(kMaxSongLength));
        staff.firstMeasure = static_cast<std::int16_t>(measure);
        staff.measuresInEffect = static_cast<std::int16_t>(std::min<int>(staff.measuresChosen, songLength_ - measure));
        measure += staff.measuresInEffect;
    };
    // Existing staffs take measures in order until the song is covered, and the rest are dropped.
    // If measures remain, the last staff is copied. For example, 10 measures with one staff of 4
    // give staffs covering 0-3, 4-7 and 8-9.
    for (; used < staffs_.size() && measure < songLength_; ++used)
        layOut(staffs_[used]);
    staffs_.resize(used);
    while (measure < songLength_) {
        staffs_.push_back(staffs_.back());
        layOut(staffs_.back());
    }
    // Each measure records the staff it is shown on.
    for (std::size_t i = 0; i < staffs_.size(); ++i)
        for (int m = 0; m < staffs_[i].measuresInEffect; ++m)
            measures_[static_cast<std::size_t>(staffs_[i].firstMeasure + m)].staff = static_cast<std::int32_t>(i);
    stackStaffDisplay();
}

void ChartData::stackStaffDisplay() noexcept
{
    // Display tops are stacked from staff 0's top, each staff starting below the one before it.
    for (std::size_t i = 1; i < staffs_.size(); ++i)
        staffs_[i].displayTop = staffs_[i - 1].displayTop + staffs_[i - 1].displayHeight;
}

// The bass-only type has no chord code of its own (it shares the major
// triad's), so it would read back as a major triad: it is kept as a user
// chord with its voiced notes instead.
void ChartData::refreshChord(Chord& chord) noexcept
{
    voicer_.refresh(chord);
    if (!chord.isUser && chord.root.isNote() && chord.typeIndex == kBassOnlyTypeIndex) {
        try {
            chord.userName.assign(chord.plainTypeName());
        } catch (...) { // the name is a courtesy: out of memory leaves it empty
            chord.userName.clear();
        }
        chord.isUser = true;
    }
}

// ---- edits -----------------------------------------------------------------------

void ChartData::clear()
{
    Guard guard(mutex_);
    selection_.clear();
    chords_.clear();
    patterns_.clear();
    partChanges_.clear();
    meterChanges_.clear();
    // Starts over from a single default staff, which layOutStaffs repeats as needed.
    staffs_.assign(1, Staff{});
    settings_ = {};
    version_ = kChartSectionVersion;
    songLength_ = kClearedSongLength;
    rebuildTables();
    touched();
}

ChartSnapshot ChartData::snapshot() const
{
    Guard guard(mutex_);
    return {chords_, patterns_, partChanges_, meterChanges_, staffs_, songLength_};
}

void ChartData::restore(ChartSnapshot snapshot)
{
    Guard guard(mutex_);
    chords_ = std::move(snapshot.chords);
    patterns_ = std::move(snapshot.patterns);
    partChanges_ = std::move(snapshot.partChanges);
    meterChanges_ = std::move(snapshot.meterChanges);
    staffs_ = std::move(snapshot.staffs);
    songLength_ = snapshot.songLength;
    selection_.clear();
    // The chords come with the voicings they had: voicing them again could
    // move a position note, and the content would not be what was put back.
    rebuildTables(false);
    touched();
}

void ChartData::copyFrom(const ChartData& other)
{
    if (&other == this)
        return;
    // std::scoped_lock takes both mutexes with std::lock's deadlock-avoidance algorithm.
    std::scoped_lock both(mutex_, other.mutex_);
    settings_ = other.settings_;
    version_ = other.version_;
    // The derived tables and the current position are copied as they are, so nothing is rebuilt;
    // the listener and selection stay this chart's own.
    measures_ = other.measures_;
    slots_ = other.slots_;
    chords_ = other.chords_;
    patterns_ = other.patterns_;
    partChanges_ = other.partChanges_;
    staffs_ = other.staffs_;
    meterChanges_ = other.meterChanges_;
    songLength_ = other.songLength_;
    changeCount_ = other.changeCount_;
    loadCount_ = other.loadCount_;
    currentPosition_ = other.currentPosition_;
    currentTick_ = other.currentTick_;
    currentChordTick_ = other.currentChordTick_;
    voicer_.resumeFrom(other.voicer_);
}

void ChartData::adopt(ChartData& other)
{
    if (&other == this)
        return;
    std::scoped_lock both(mutex_, other.mutex_);
    std::swap(settings_, other.settings_);
    std::swap(version_, other.version_);
    std::swap(measures_, other.measures_);
    std::swap(slots_, other.slots_);
    std::swap(chords_, other.chords_);
    std::swap(patterns_, other.patterns_);
    std::swap(partChanges_, other.partChanges_);
    std::swap(staffs_, other.staffs_);
    std::swap(meterChanges_, other.meterChanges_);
    std::swap(songLength_, other.songLength_);
    changeCount_ = other.changeCount_;
    loadCount_ = other.loadCount_;
    voicer_.resumeFrom(other.voicer_);
    // The current position is this chart's own: it stays, on the new grid.
    updateCurrentChord();
    touched();
    notifyPosition();
}

void ChartData::revoiceAll()
{
    Guard guard(mutex_);
    rebuildTables();
    touched();
}

void ChartData::replaceContent(ChartContent content)
{
    Guard guard(mutex_);
    selection_.clear();
    // songLength_ is taken from the content as given, and rebuildTables clamps it later.
    songLength_ = content.songLength;
    meterChanges_ = std::move(content.meters);
    chords_ = std::move(content.chords);
    partChanges_ = std::move(content.parts);
    // Part changes are stably sorted by measure; unique then keeps the first change of each
    // measure.
    std::stable_sort(partChanges_.begin(), partChanges_.end(),
                     [](const PartChange& a, const PartChange& b) { return a.measure < b.measure; });
    partChanges_.erase(std::unique(partChanges_.begin(), partChanges_.end(),
                                   [](const PartChange& a, const PartChange& b) { return a.measure == b.measure; }),
                       partChanges_.end());
    // Part changes outside the song's measures are removed.
    std::erase_if(partChanges_, [this](const PartChange& c) { return c.measure < 0 || c.measure >= songLength_; });
    patterns_ = std::move(content.patterns);
    // Pattern rects are reset for every entry.
    for (PatternEntry& entry : patterns_)
        entry.rect = {};
    staffs_.assign(1, Staff{});
    settings_ = std::move(content.settings);
    version_ = kChartSectionVersion;
    rebuildTables();
    touched();
}

void ChartData::refreshTableChords()
{
    Guard guard(mutex_);
    RevoiceMemo memo(voicer_);
    // User chords keep their voicings; only the other chords are refreshed.
    for (ChordEntry& entry : chords_)
        if (!entry.chord.isUser)
            memo.apply(entry.chord, [this](Chord& chord) { refreshChord(chord); });
    updateCurrentChord();
    touched();
}

void ChartData::setChord(ChartPosition p, const Chord& chord)
{
    Guard guard(mutex_);
    const std::int32_t slot = slotIndex(p);
    if (slot < 0)
        return;
    const std::int32_t inForce = slots_[static_cast<std::size_t>(slot)].chord;
    std::size_t index = static_cast<std::size_t>(inForce);
    // If an entry starts at p, it is replaced in place; otherwise slots_ is patched without a full
    // rebuild.
    if (chords_[index].position == p) {
        chords_[index].chord = chord;
    } else {
        // A new entry after the one in force; the slots from here to the next
        // entry now belong to it, every later index moves up by one.
        ++index;
        chords_.insert(chords_.begin() + static_cast<std::ptrdiff_t>(index), ChordEntry{chord, p});
        // Example: entries 0 at slot 0 and 1 at slot 8; a chord set at slot 4 becomes index 1, the
        // old index 1 becomes 2, and slots 4 to 7 move from 0 to 1.
        for (SlotRecord& record : slots_)
            if (record.chord > inForce)
                ++record.chord;
        // The loop stops at the first slot not held by the chord that was in force, which is where
        // the next entry begins.
        for (std::size_t s = static_cast<std::size_t>(slot); s < slots_.size() && slots_[s].chord == inForce; ++s)
            slots_[s].chord = static_cast<std::int32_t>(index);
    }
    refreshChord(chords_[index].chord);
    updateCurrentChord();
    stackStaffDisplay();
    touched();
}

void ChartData::deleteChord(ChartPosition p)
{
    Guard guard(mutex_);
    const std::int32_t slot = slotIndex(p);
    if (slot < 0)
        return;
    const std::int32_t index = slots_[static_cast<std::size_t>(slot)].chord;
    ChordEntry& entry = chords_[static_cast<std::size_t>(index)];
    if (entry.position != p) {
        // Only a chord in force: a no-chord here ends it.
        if (!isNoChord(entry.chord))
            setChord(p, Chord{});
        return;
    }
    if (p == ChartPosition{}) {
        // The chart always starts with an entry: it becomes a no-chord.
        if (isNoChord(entry.chord))
            return;
        entry.chord.clear();
        refreshChord(entry.chord);
    } else {
        // The removed entry is never index 0, so decrementing every index at or above it hands its
        // slots to the previous entry.
        chords_.erase(chords_.begin() + index);
        for (SlotRecord& record : slots_)
            if (record.chord >= index)
                --record.chord;
    }
    updateCurrentChord();
    stackStaffDisplay();
    touched();
}

void ChartData::putChord(ChartPosition p, const Chord& chord)
{
    // Keeps chords_ sorted by position, replacing an entry at p or inserting one. No lock is taken
    // and slots_ is not touched.
    auto at = std::lower_bound(chords_.begin(), chords_.end(), ChordEntry{Chord{}, p}, byPosition<ChordEntry>);
    if (at != chords_.end() && at->position == p)
        at->chord = chord;
    else
        chords_.insert(at, ChordEntry{chord, p});
}

void ChartData::putPattern(ChartPosition p, const Pattern& pattern)
{
    // Takes no lock and does no rebuild; callers rebuild the tables afterwards, as setPattern
    // does.
    auto at = std::lower_bound(patterns_.begin(), patterns_.end(), p,
        [](const PatternEntry& e, ChartPosition q) { return e.position < q; });
    if (at != patterns_.end() && at->position == p) {
        at->pattern = pattern;
        at->rect = {};
    } else {
        at = patterns_.insert(at, PatternEntry{pattern, p, {}});
    }
    // A pattern arriving without a length gets one computed.
    if (at->pattern.length < 1)
        at->pattern.computeLength();
}

void ChartData::setPattern(ChartPosition p, const Pattern& pattern)
{
    Guard guard(mutex_);
    if (!isValidUnlocked(p))
        return;
    putPattern(p, pattern);
    rebuildTables();
    touched();
}

void ChartData::removePatternAt(ChartPosition p)
{
    Guard guard(mutex_);
    // Nothing erased means no rebuild and no change counted.
    const auto erased = std::erase_if(patterns_, [p](const PatternEntry& e) { return e.position == p; });
    if (erased == 0)
        return;
    rebuildTables();
    touched();
}

void ChartData::insertPartChange(int measure)
{
    Guard guard(mutex_);
    if (measure < 0 || measure >= songLength_)
        return;
    auto at = std::lower_bound(partChanges_.begin(), partChanges_.end(), measure,
        [](const PartChange& c, int m) { return c.measure < m; });
    // A measure that already has a part change is left as it is.
    if (at != partChanges_.end() && at->measure == measure)
        return;
    PartChange change;
    // A new change takes the first change's style, or 0 when there is none; partLabelStyle
    // re-locks the recursive mutex.
    change.labelStyle = partLabelStyle();
    change.measure = static_cast<std::int16_t>(measure);
    partChanges_.insert(at, change);
    touched();
}

void ChartData::deletePartChange(int measure)
{
    Guard guard(mutex_);
    if (std::erase_if(partChanges_, [measure](const PartChange& c) { return c.measure == measure; }) > 0)
        touched();
}

void ChartData::setPartLabelStyle(std::int32_t style)
{
    Guard guard(mutex_);
    for (PartChange& change : partChanges_)
        change.labelStyle = style;
    touched();
}

void ChartData::setStaffMeasures(int staff, int n)
{
    Guard guard(mutex_);
    if (staff < 0 || static_cast<std::size_t>(staff) >= staffs_.size() || n < 1)
        return;
    Staff& s = staffs_[static_cast<std::size_t>(staff)];
    // Both counts are set; rebuildTables then recomputes measuresInEffect against the song's
    // length.
    s.measuresChosen = s.measuresInEffect = static_cast<std::int16_t>(std::min(n, kMaxSongLength));
    rebuildTables();
    touched();
}

void ChartData::setStaffMeasuresToEnd(int staff, int n)
{
    Guard guard(mutex_);
    if (staff < 0 || static_cast<std::size_t>(staff) >= staffs_.size() || n < 1)
        return;
    n = std::min(n, kMaxSongLength);
    // Example: in a 20-measure song, staff 1 starting at measure 4 with n = 4 gives last = 1 + 16
    // / 4 = 5, and layOutStaffs drops the staff that is not needed.
    const int last = staff + (songLength_ - staffs_[static_cast<std::size_t>(staff)].firstMeasure) / n;
    for (int i = staff; i <= last; ++i) {
        // Staffs are appended one at a time as i reaches the end of the list.
        if (static_cast<std::size_t>(i) == staffs_.size())
            staffs_.push_back({});
        Staff& s = staffs_[static_cast<std::size_t>(i)];
        s.measuresChosen = s.measuresInEffect = static_cast<std::int16_t>(n);
    }
    rebuildTables();
    touched();
}

int ChartData::meterChangeIndexAt(int measure) const noexcept
{
    // A linear search; -1 means no change starts at that measure.
    for (std::size_t i = 0; i < meterChanges_.size(); ++i)
        if (meterChanges_[i].measure == measure)
            return static_cast<int>(i);
    return -1;
}

void ChartData::setMeterAt(int measure, ChartMeter meter)
{
    // Updates the change at that measure or inserts one in measure order. No lock is taken and
    // nothing is rebuilt; ensureMeterChanges later validates and merges the list.
    const int index = meterChangeIndexAt(measure);
    if (index >= 0) {
        meterChanges_[static_cast<std::size_t>(index)].meter = meter;
        return;
    }
    auto at = std::lower_bound(meterChanges_.begin(), meterChanges_.end(), measure,
        [](const MeterChangeEntry& c, int m) { return c.measure < m; });
    meterChanges_.insert(at, MeterChangeEntry{meter, static_cast<std::int16_t>(measure)});
}

} // namespace ptx
