#pragma once
// The members a song engine owns, held together with the view the song
// format works on: for the song tests and the song fuzz target.

#include "knobs/KnobSet.h"
#include "platform/Prompter.h"
#include "song/ChartData.h"
#include "song/SongState.h"
#include "strum/Pattern.h"

#include <optional>
#include <vector>

namespace ptx::test {

struct SongMembers {
    explicit SongMembers(RhythmLibrary* library)
        : state{knobs, &chart, currentPattern, bank, rhythmSource, instant, layout, extension, library, prompter}
    {
    }
    SongMembers(const SongMembers&) = delete;
    SongMembers& operator=(const SongMembers&) = delete;

    KnobSet knobs;
    ChartData chart{knobs};
    Pattern currentPattern;
    std::vector<Pattern> bank;
    std::int32_t rhythmSource = 0;
    bool instant = false;
    SongLayout layout;
    std::optional<SongExtensionBlock> extension;
    ScriptedPrompter prompter;
    SongState state;
};

} // namespace ptx::test
