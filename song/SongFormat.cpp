#include "song/SongFormat.h"

#include "knobs/KnobBlock.h"
#include "knobs/KnobSet.h"
#include "library/LibraryError.h"
#include "library/RhythmLibrary.h"
#include "platform/ByteStreams.h"
#include "platform/Prompter.h"
#include "song/ChartData.h"
#include "strum/Pattern.h"
#include "strum/PatternData.h"

#include <cstdio>
#include <mutex>
#include <optional>

namespace ptx {
namespace {

// Written where readers ignore the value.
constexpr std::int32_t kReserved = 0;
constexpr std::int32_t kSectionMarker = 1;
constexpr std::int32_t kObsoleteListEntrySize = 4;
// Extension blocks are copied in pieces, so a size that claims more than the
// stream holds costs no more memory than the stream.
constexpr std::size_t kExtensionReadPiece = 64 * 1024;

// ---- writing ------------------------------------------------------------------

void writeLayout(ByteStream& out, const SongLayout& layout)
{
    for (std::int16_t size : layout.paneSizes)
        out.writeInt16(size);
    out.writeInt16(layout.treeViewWidth);
    out.writeBool16(layout.enableChart);
    out.writeBool16(layout.enableParameters);
    out.writeBool16(layout.enableAddParameters);
    out.writeInt32(layout.panelId);
}

// The output block a song gets when it never read one: nothing selected, no
// instrument, the editor size left to the editor.
void writeEmptyOutputBlock(ByteStream& out)
{
    out.writeInt32(kOutputBlockVersion);
    out.writeText("");
    out.writeInt32(0); // output item
    out.writeInt32(0); // no instrument state
    out.writeInt32(0); // editor width ("FrameX"): below 20 it is not applied
    out.writeInt32(0); // editor height ("FrameY")
    out.writeInt32(0); // instrument editor hidden
}

void writeExtensionBlock(ByteStream& out, const std::optional<SongExtensionBlock>& extension)
{
    if (extension) {
        out.writeUInt32(extension->tag);
        out.writeInt32(static_cast<std::int32_t>(extension->bytes.size()));
        out.write(extension->bytes.data(), extension->bytes.size());
        return;
    }
    CountingByteStream counter;
    writeEmptyOutputBlock(counter);
    out.writeUInt32(kOutputBlockTag);
    out.writeInt32(static_cast<std::int32_t>(counter.count()));
    writeEmptyOutputBlock(out);
}

// A song without a chart document still has the pattern-track section.
void writeEmptyPatternTrack(ByteStream& out)
{
    out.writeInt32(0); // entries
    out.writeInt32(0); // settings
    out.writeText("");
    out.writeText("");
}

// ---- reading ------------------------------------------------------------------

std::int32_t readBoundedCount(ByteStream& in, std::int32_t max, const char* what)
{
    const std::int32_t count = in.readInt32();
    if (count < 0 || count > max)
        throw StreamError(std::string("song: ") + what + " " + std::to_string(count) + " out of range");
    return count;
}

SongLayout readLayout(ByteStream& in)
{
    SongLayout layout;
    for (std::int16_t& size : layout.paneSizes)
        size = in.readInt16();
    layout.treeViewWidth = in.readInt16();
    layout.enableChart = in.readBool16();
    layout.enableParameters = in.readBool16();
    layout.enableAddParameters = in.readBool16();
    layout.panelId = in.readInt32();
    if (layout.panelId == kRhythmLibraryPanelId)
        layout.panelId = kEmptyPanelId;
    return layout;
}

std::int32_t readRhythmSource(ByteStream& in)
{
    const std::int32_t source = in.readInt32();
    if (source < static_cast<std::int32_t>(RhythmSource::PluginAndTrack)
        || source > static_cast<std::int32_t>(RhythmSource::TrackOnly))
        throw StreamError("song: rhythm source " + std::to_string(source) + " out of range");
    return source;
}

std::vector<std::uint8_t> readBlockBytes(ByteStream& in, std::size_t size)
{
    std::vector<std::uint8_t> bytes;
    while (bytes.size() < size) {
        const std::size_t piece = std::min(kExtensionReadPiece, size - bytes.size());
        const std::size_t at = bytes.size();
        bytes.resize(at + piece);
        in.readExact(bytes.data() + at, piece);
    }
    return bytes;
}

// Everything a song holds, as values of its own that start as copies of the
// instance's: a read goes into them, and only a song read to its end goes
// into the instance, in one step under the chart's lock. A damaged song thus
// changes nothing, and the stream is parsed once.
class SongScratch {
public:
    explicit SongScratch(const SongState& into)
        : knobs_(into.knobs.catalog(), into.knobs.presetRegistry()), chart_(knobs_),
          rhythmSource_(into.rhythmSource), instant_(into.instant), layout_(into.layout),
          extension_(into.extension)
    {
        knobs_.copyValuesFrom(into.knobs);
        std::optional<std::unique_lock<std::recursive_mutex>> lock;
        if (into.chart) {
            lock.emplace(into.chart->lock());
            chart_.copyFrom(*into.chart);
        }
        currentPattern_ = into.currentPattern;
        bank_ = into.bank;
    }

    // The view the reader fills (with no chart in the instance, the chart
    // read is dropped).
    SongState view(const SongState& into)
    {
        return SongState{knobs_, &chart_, currentPattern_, bank_, rhythmSource_, instant_,
                         layout_, extension_, into.library, into.prompter};
    }

    void commitTo(SongState& into)
    {
        into.knobs.copyValuesFrom(knobs_);
        {
            std::optional<std::unique_lock<std::recursive_mutex>> lock;
            if (into.chart) {
                lock.emplace(into.chart->lock());
                into.chart->adopt(chart_);
            }
            into.currentPattern = std::move(currentPattern_);
            into.bank = std::move(bank_);
        }
        into.rhythmSource = rhythmSource_;
        into.instant = instant_;
        into.layout = layout_;
        into.extension = std::move(extension_);
    }

private:
    KnobSet knobs_;
    ChartData chart_;
    Pattern currentPattern_;
    std::vector<Pattern> bank_;
    std::int32_t rhythmSource_;
    bool instant_;
    SongLayout layout_;
    std::optional<SongExtensionBlock> extension_;
};

// One read of a song into a scratch state: what it found so far, and the
// steps in the order of the format.
class SongReader {
public:
    SongReader(ByteStream& in, SongState& state) : in_(in), state_(state), chart_(*state.chart) {}

    SongLoad run();

private:
    void readHeadAndKnobs();
    void readCurrentPatternAndTrack();
    void readBank();
    void readExtension();
    void notePattern(const PatternLoad& load) { load_.allPatternsFound = load_.allPatternsFound && load.found; }

    ByteStream& in_;
    SongState& state_;
    ChartData& chart_;
    SongLoad load_;
};

SongLoad SongReader::run()
{
    try {
        load_.version = in_.readInt32();
        if (load_.version == kNoSongVersion) {
            load_.ok = load_.nothing = true;
            return load_;
        }
        if (!isReadableSongVersion(load_.version)) {
            load_.error = unsupportedVersionText(load_.version);
            state_.prompter.message(load_.error);
            return load_;
        }
        readHeadAndKnobs();
        state_.layout = readLayout(in_);
        if (load_.version > 9) {
            readCurrentPatternAndTrack();
            readBank();
            if (load_.version >= 17) {
                in_.readInt32(); // the stored flag; the plug-in always plays instantly since
                state_.instant = true;
            }
            if (load_.version >= 18)
                readExtension();
        }
        load_.ok = true;
    } catch (const LibraryError& e) {
        load_.error = e.what();
        state_.prompter.message(load_.error);
    } catch (const std::exception& e) {
        // StreamError, PatternDataError and the chart's refusals of a damaged section
        load_.error = e.what();
    }
    if (!load_.allPatternsFound)
        state_.prompter.warning(kMissingPatternsWarning);
    return load_;
}

void SongReader::readHeadAndKnobs()
{
    in_.readInt32(); // reserved
    const bool chartPresent = in_.readBool16();
    readKnobBlock(in_, state_.knobs, KnobMask::Song);
    if (chartPresent) {
        chart_.readChartSection(in_);
        in_.readInt32();
    }
}

void SongReader::readCurrentPatternAndTrack()
{
    in_.readInt32();
    Pattern current = state_.currentPattern;
    notePattern(current.readFromStream(in_, state_.library));
    state_.currentPattern = std::move(current);

    in_.readInt32();
    const PatternTrackLoad track = chart_.readPatternTrack(in_, state_.library);
    load_.allPatternsFound = load_.allPatternsFound && track.allFound;
    if (!track.databaseError.empty())
        state_.prompter.message(track.databaseError);
}

void SongReader::readBank()
{
    state_.bank.clear();
    const std::int32_t obsolete = readBoundedCount(in_, kMaxObsoleteEntries, "obsolete list count");
    in_.skip(static_cast<std::size_t>(obsolete) * kObsoleteListEntrySize);
    if (load_.version >= 15)
        state_.rhythmSource = readRhythmSource(in_);
    if (load_.version < 16)
        return;
    const std::int32_t count = readBoundedCount(in_, kMaxBankPatterns, "pattern bank count");
    std::vector<Pattern> bank;
    for (std::int32_t i = 0; i < count; ++i) {
        Pattern pattern;
        notePattern(pattern.readFromStream(in_, state_.library));
        bank.push_back(std::move(pattern));
    }
    state_.bank = std::move(bank);
}

void SongReader::readExtension()
{
    const std::uint32_t tag = in_.readUInt32();
    const std::int32_t size = in_.readInt32();
    if (size < 0 || size > kMaxExtensionBlockSize)
        throw StreamError("song: extension block size " + std::to_string(size) + " out of range");
    if (size == 0)
        return;
    if (tag != kOutputBlockTag) {
        in_.skip(static_cast<std::size_t>(size));
        return;
    }
    state_.extension = SongExtensionBlock{tag, readBlockBytes(in_, static_cast<std::size_t>(size))};
}

} // namespace

std::string unsupportedVersionText(std::int32_t version)
{
    char text[96];
    std::snprintf(text, sizeof text, "Unsupported document version (vers = %d), contacted developers",
                  static_cast<int>(version));
    return text;
}

SongLoad readSong(ByteStream& in, SongState& state)
{
    SongScratch scratch(state);
    SongState view = scratch.view(state);
    const SongLoad load = SongReader(in, view).run();
    if (load.ok && !load.nothing)
        scratch.commitTo(state);
    return load;
}

void writeSong(ByteStream& out, const SongState& state)
{
    out.writeInt32(kSongVersion);
    out.writeInt32(kReserved);
    out.writeBool16(state.chart != nullptr);
    writeKnobBlock(out, state.knobs, KnobMask::Song);
    if (state.chart) {
        state.chart->writeChartSection(out);
        out.writeInt32(0);
    }
    writeLayout(out, state.layout);
    out.writeInt32(kSectionMarker);
    state.currentPattern.writeToStream(out);
    out.writeInt32(kSectionMarker);
    if (state.chart)
        state.chart->writePatternTrack(out);
    else
        writeEmptyPatternTrack(out);
    out.writeInt32(0); // the obsolete list, empty
    out.writeInt32(state.rhythmSource);
    out.writeInt32(static_cast<std::int32_t>(state.bank.size()));
    for (const Pattern& pattern : state.bank)
        pattern.writeToStream(out);
    out.writeInt32(state.instant ? 1 : 0);
    writeExtensionBlock(out, state.extension);
}

} // namespace ptx
