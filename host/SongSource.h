#pragma once
// SongSource: the song state the reference host hands the plug-in with
// effSetChunk, made from the command line's --song or --chart and --set.
// A song file (.ptx) goes over as its bytes; a chart — plain text (.txt)
// through the text chart builder and the rhythm library, a chart file
// (.cht) through the song engine — is put into a fresh song engine whose
// song state is written out. --set Knob values go through the engine as
// well (a .ptx with --set is read into it first). Besides the bytes, the
// host learns the song's tempo (the chart's, when it names one) and its
// first meter, which become the transport's.

#include "host/HostTransport.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ptx {
class Prompter;
}

namespace ptx::host {

struct SongRequest {
    std::filesystem::path song;  // .ptx
    std::filesystem::path chart; // .txt or .cht
    std::vector<std::string> assignments; // CODE=VALUE
};

struct SongChunk {
    std::vector<std::uint8_t> bytes;
    std::int32_t tempo = 0;     // beats per minute the song names; 0 = none
    HostMeter meter;            // of the first measure
};

// [ui] Throws std::runtime_error (a parser, library, file or Knob error,
// with the reason) when the request cannot be turned into a song state.
SongChunk makeSongChunk(const SongRequest& request, Prompter& prompter);

} // namespace ptx::host
