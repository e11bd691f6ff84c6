#pragma once
// The note-ons of a MIDI file as python3-mido reads them, with their times
// in milliseconds: the file's own division (read from its header) and one
// tempo for the whole file, the way the host's recording and the offline
// render are compared.

#include "platform/ByteStreams.h"
#include "realtime/MidiFile.h"
#include "tests/support/MidoReader.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace ptx::test {

struct HeardNote {
    double ms = 0;
    int channel = 0;
    int pitch = 0;
    int velocity = 0;
};

inline int divisionOf(const std::string& path)
{
    FileByteStream in(path, FileByteStream::Mode::Read);
    MidiFile file;
    const MidiFileStatus status = file.read(in);
    EXPECT_TRUE(status.ok()) << path << ": " << status.reason;
    return file.division;
}

// Note-ons (velocity > 0) in file order, tracks one after the other.
inline std::vector<HeardNote> noteOns(const std::string& path, double bpm)
{
    const double msPerTick = 60000.0 / bpm / divisionOf(path);
    std::vector<HeardNote> notes;
    const nlohmann::json messages = nlohmann::json::parse(runMidoDump(path), nullptr, false);
    if (!messages.is_array())
        return notes;
    for (const auto& m : messages) {
        const auto& bytes = m["bytes"];
        if (bytes.size() == 3 && (bytes[0].get<int>() & 0xF0) == 0x90 && bytes[2].get<int>() > 0)
            notes.push_back({m["tick"].get<double>() * msPerTick, bytes[0].get<int>() & 0x0F, bytes[1].get<int>(),
                             bytes[2].get<int>()});
    }
    return notes;
}

} // namespace ptx::test
