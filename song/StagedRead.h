#pragma once
// Staged reads of the items the song and chart files share with the rest of
// the program (the knob block, the chart section, the pattern track): each
// is read first into a stand-in through a RecordingByteStream, and only when
// that succeeded are the recorded bytes read again into the real object. A
// short or damaged stream thus throws before anything real changed, and the
// real object sees exactly the bytes the stand-in accepted. [ui]

#include "song/ChartData.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace ptx {

class ByteStream;
class KnobSet;
class RhythmLibrary;

// Reads the chart section and the pattern track of one stream into a chart
// (or, without one, reads them and drops them, to get past them).
class StagedChartReader {
public:
    // [ui] `target` may be null.
    explicit StagedChartReader(ChartData* target);
    ~StagedChartReader();

    // [ui] Throws StreamError (and what the chart throws) with `target` unchanged.
    void readChartSection(ByteStream& in);
    // [ui] The pattern track, steered by the chart version read before (or
    // the target's own version). Throws with `target` unchanged.
    PatternTrackLoad readPatternTrack(ByteStream& in, RhythmLibrary* library);

private:
    ChartData& standIn();

    ChartData* target_;
    // The stand-in never voices its chords (with default knobs they would
    // be thrown away anyway): voicing never changes which bytes a section
    // takes.
    std::unique_ptr<KnobSet> standInKnobs_;
    std::optional<ChartData> standIn_;
    bool standInHasSection_ = false;
};

} // namespace ptx
