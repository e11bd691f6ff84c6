// The chart's two byte sections, as chart files, song files and
// "LastChart.vnc" carry them. All integers little-endian.
//
// Chart section: int32 version (16); int32 chord count, each chord in stream
// form + int16 measure + int16 slot; int32 meter change count, each int32
// beats, beat value, measure, division; int32 part change count, each int32
// label style, measure; int32 staff count, each int32 measures in effect and
// as chosen (one int32 for both up to version 12); int16 song length.
//
// Pattern track: int32 entry count, each a pattern record + int16 measure +
// int16 slot; int32 settings value; text; text. Charts before version 9 end
// before it.
//
// Readers treat the bytes as hostile: counts are bounded before anything is
// allocated, meters the chart cannot hold fall back to 4/4 in four, and
// whatever a damaged stream yielded before it broke is applied and the
// tables rebuilt before the StreamError goes on to the caller.

#include "song/ChartData.h"

#include "chords/ChordEncoding.h"
#include "library/LibraryError.h"
#include "library/RhythmLibrary.h"
#include "platform/ByteStream.h"
#include "strum/PatternId.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <string>

namespace ptx {

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// More entries than any chart holds: a larger count is a damaged stream.
constexpr std::int32_t kMaxSectionCount = 65536;
constexpr std::int32_t kFirstTwoCountStaffVersion = 13;
constexpr std::int32_t kFirstPatternTrackVersion = 9;

std::int32_t readCount(ByteStream& in, const char* what)
{
    const std::int32_t count = in.readInt32();
    if (count < 0 || count > kMaxSectionCount)
        throw StreamError(std::string("chart: ") + what + " count " + std::to_string(count) + " out of range");
    return count;
}

std::int16_t toInt16(std::int32_t value) noexcept
{
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(
        value, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

// A stored meter the chart cannot hold reads as the default meter.
ChartMeter meterFrom(std::int32_t beats, std::int32_t beatValue, std::int32_t division) noexcept
{
    const ChartMeter meter{toInt16(beats), toInt16(beatValue), toInt16(division)};
    return isUsableMeter(meter) ? meter : ChartMeter{};
}

// What the chart section yielded, up to where it ended.
struct ChartSectionRead {
    std::int32_t version = 0;
    bool hasVersion = false;
    std::vector<ChordEntry> chords;
    bool chordsStarted = false;
    std::vector<MeterChangeEntry> meters;
    bool metersStarted = false;
    std::vector<PartChange> parts;
    bool partsStarted = false;
    std::vector<Staff> staffs;
    bool staffsStarted = false;
    std::int16_t songLength = 0;
    bool complete = false;
};

// Measures outside int16 are no measure of any song: they are kept out of
// the lists (the rebuild would drop them anyway).
bool storableMeasure(std::int32_t measure) noexcept
{
    return measure >= 0 && measure <= std::numeric_limits<std::int16_t>::max();
}

void readChords(ByteStream& in, ChartSectionRead& r)
{
    const std::int32_t count = readCount(in, "chord");
    r.chordsStarted = true;
    for (std::int32_t i = 0; i < count; ++i) {
        ChordEntry entry;
        readStream(in, entry.chord);
        entry.position.measure = in.readInt16();
        entry.position.slot = in.readInt16();
        r.chords.push_back(entry);
    }
}

// Of two meter or part changes in a row on one measure the first is kept; a
// change dropped between them (a measure no song has) does not part them, so
// what is read is written back the same and reads the same.
void readMeters(ByteStream& in, ChartSectionRead& r)
{
    const std::int32_t count = readCount(in, "meter change");
    r.metersStarted = true;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t beats = in.readInt32();
        const std::int32_t beatValue = in.readInt32();
        const std::int32_t measure = in.readInt32();
        const std::int32_t division = in.readInt32();
        const bool repeat = !r.meters.empty() && r.meters.back().measure == measure;
        if (!repeat && storableMeasure(measure))
            r.meters.push_back({meterFrom(beats, beatValue, division), static_cast<std::int16_t>(measure)});
    }
}

void readParts(ByteStream& in, ChartSectionRead& r)
{
    const std::int32_t count = readCount(in, "part change");
    r.partsStarted = true;
    for (std::int32_t i = 0; i < count; ++i) {
        PartChange change;
        change.labelStyle = in.readInt32();
        const std::int32_t measure = in.readInt32();
        const bool repeat = !r.parts.empty() && r.parts.back().measure == measure;
        if (!repeat && storableMeasure(measure)) {
            change.measure = static_cast<std::int16_t>(measure);
            r.parts.push_back(change);
        }
    }
}

void readStaffs(ByteStream& in, ChartSectionRead& r)
{
    const std::int32_t count = readCount(in, "staff");
    r.staffsStarted = true;
    for (std::int32_t i = 0; i < count; ++i) {
        Staff staff;
        if (r.version < kFirstTwoCountStaffVersion) {
            staff.measuresInEffect = staff.measuresChosen = toInt16(in.readInt32());
        } else {
            staff.measuresInEffect = toInt16(in.readInt32());
            staff.measuresChosen = toInt16(in.readInt32());
        }
        r.staffs.push_back(staff);
    }
}

void readChartSectionInto(ByteStream& in, ChartSectionRead& r)
{
    r.version = in.readInt32();
    r.hasVersion = true;
    readChords(in, r);
    readMeters(in, r);
    readParts(in, r);
    readStaffs(in, r);
    r.songLength = in.readInt16();
    r.complete = true;
}

} // namespace

void ChartData::writeChartSection(ByteStream& out) const
{
    Guard guard(mutex_);
    out.writeInt32(kChartSectionVersion);
    out.writeInt32(static_cast<std::int32_t>(chords_.size()));
    for (const ChordEntry& entry : chords_) {
        writeStream(out, entry.chord);
        out.writeInt16(entry.position.measure);
        out.writeInt16(entry.position.slot);
    }
    out.writeInt32(static_cast<std::int32_t>(meterChanges_.size()));
    for (const MeterChangeEntry& change : meterChanges_) {
        out.writeInt32(change.meter.beats);
        out.writeInt32(change.meter.beatValue);
        out.writeInt32(change.measure);
        out.writeInt32(change.meter.division);
    }
    out.writeInt32(static_cast<std::int32_t>(partChanges_.size()));
    for (const PartChange& change : partChanges_) {
        out.writeInt32(change.labelStyle);
        out.writeInt32(change.measure);
    }
    out.writeInt32(static_cast<std::int32_t>(staffs_.size()));
    for (const Staff& staff : staffs_) {
        out.writeInt32(staff.measuresInEffect);
        out.writeInt32(staff.measuresChosen);
    }
    out.writeInt16(songLength_);
    version_ = kChartSectionVersion;
}

void ChartData::readChartSection(ByteStream& in)
{
    ChartSectionRead r;
    std::exception_ptr failure;
    try {
        readChartSectionInto(in, r);
    } catch (...) {
        failure = std::current_exception(); // what was read is applied first
    }
    Guard guard(mutex_);
    if (r.hasVersion)
        version_ = r.version;
    if (r.chordsStarted)
        chords_ = std::move(r.chords);
    if (r.metersStarted)
        meterChanges_ = std::move(r.meters);
    if (r.partsStarted)
        partChanges_ = std::move(r.parts);
    if (r.staffsStarted)
        staffs_ = std::move(r.staffs);
    if (r.complete) {
        songLength_ = std::clamp<std::int16_t>(r.songLength, 1, static_cast<std::int16_t>(kMaxSongLength));
        patterns_.clear(); // the pattern track that follows fills them
    }
    rebuildTables();
    touched();
    ++loadCount_;
    if (failure)
        std::rethrow_exception(failure);
}

void ChartData::writePatternTrack(ByteStream& out) const
{
    Guard guard(mutex_);
    out.writeInt32(static_cast<std::int32_t>(patterns_.size()));
    for (const PatternEntry& entry : patterns_) {
        entry.pattern.writeToStream(out);
        out.writeInt16(entry.position.measure);
        out.writeInt16(entry.position.slot);
    }
    out.writeInt32(settings_.value);
    out.writeText(settings_.first);
    out.writeText(settings_.second);
}

PatternTrackLoad ChartData::readPatternTrack(ByteStream& in, RhythmLibrary* library)
{
    PatternTrackLoad load;
    {
        Guard guard(mutex_);
        if (version_ < kFirstPatternTrackVersion)
            return load;
    }
    std::vector<PatternEntry> entries;
    ChartSettings settings;
    bool complete = false;
    std::exception_ptr failure;
    try {
        const std::int32_t count = readCount(in, "pattern entry");
        for (std::int32_t i = 0; i < count; ++i) {
            PatternEntry entry;
            bool keep = true;
            try {
                const PatternLoad found = entry.pattern.readFromStream(in, library);
                load.allFound = load.allFound && found.found;
            } catch (const LibraryError& e) {
                // The record is read; only its lookup failed. Later references
                // stay unresolved so the stream stays in step and the settings
                // after the list are read from where they are.
                load.databaseError = e.what();
                load.allFound = false;
                library = nullptr;
                keep = false;
            }
            entry.position.measure = in.readInt16();
            entry.position.slot = in.readInt16();
            if (entry.pattern.data.endTime < 1 && entry.pattern.patternName.empty() && entry.pattern.data.name.empty())
                keep = false;
            if (keep)
                entries.push_back(std::move(entry));
        }
        settings.value = in.readInt32();
        settings.first = in.readText();
        settings.second = in.readText();
        complete = true;
    } catch (...) {
        failure = std::current_exception(); // what was read is applied first
    }
    Guard guard(mutex_);
    for (PatternEntry& entry : entries)
        patterns_.push_back(std::move(entry));
    if (complete)
        settings_ = std::move(settings);
    // Patterns never change a voicing: the chords keep the ones the chart
    // section gave them (voicing every chord again doubled a read's cost).
    rebuildTables(false);
    touched();
    if (failure)
        std::rethrow_exception(failure);
    return load;
}

} // namespace ptx
