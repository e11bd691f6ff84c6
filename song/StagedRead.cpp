#include "song/StagedRead.h"

#include "knobs/KnobBlock.h"
#include "knobs/KnobSet.h"
#include "platform/ByteStreams.h"
#include "platform/RecordingByteStream.h"

namespace ptx {
namespace {

// Charts older than this end after the chart section.
constexpr std::int32_t kFirstChartVersionWithPatternTrack = 9;

bool hasPatternTrack(const ChartData& chart) noexcept
{
    return chart.version() >= kFirstChartVersionWithPatternTrack;
}

} // namespace

StagedChartReader::StagedChartReader(ChartData* target) : target_(target) {}

StagedChartReader::~StagedChartReader() = default;

ChartData& StagedChartReader::standIn()
{
    if (!standIn_) {
        standInKnobs_ = std::make_unique<KnobSet>();
        standIn_.emplace(*standInKnobs_);
        standIn_->leaveChordsUnvoiced();
    }
    return *standIn_;
}

void StagedChartReader::readChartSection(ByteStream& in)
{
    RecordingByteStream recording(in);
    standIn().readChartSection(recording);
    standInHasSection_ = true;
    if (target_) {
        MemoryByteStream again(recording.recorded());
        target_->readChartSection(again);
    }
}

PatternTrackLoad StagedChartReader::readPatternTrack(ByteStream& in, RhythmLibrary* library)
{
    ChartData& shadow = standIn();
    // Without a chart section of its own the stand-in is a cleared chart;
    // should the target's version call for another layout, only the target
    // itself knows how to read it.
    if (target_ && !standInHasSection_ && hasPatternTrack(shadow) != hasPatternTrack(*target_))
        return target_->readPatternTrack(in, library);

    RecordingByteStream recording(in);
    PatternTrackLoad load = shadow.readPatternTrack(recording, library);
    if (!target_)
        return load;
    MemoryByteStream again(recording.recorded());
    return target_->readPatternTrack(again, library);
}

} // namespace ptx
