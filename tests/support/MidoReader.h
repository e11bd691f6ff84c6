#pragma once
// Reads a MIDI file with Debian's python3-mido, our independent reader: runs
// tests/realtime/mido_dump.py (a JSON array of messages with absolute tick and
// track) and returns what it printed. A failing reader fails the calling test.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>
#include <vector>

namespace ptx::test {

inline std::string runMidoDump(const std::string& path)
{
    // The Debian interpreter, not one first on PATH: python3-mido lives there.
    const std::string command =
        std::string("/usr/bin/python3 ") + PTX_SOURCE_DIR + "/tests/realtime/mido_dump.py '" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot start " << command;
        return {};
    }
    std::string out;
    char buffer[4096];
    while (const std::size_t n = fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << "mido could not read " << path << " (is python3-mido installed?)";
    return out;
}

// One message as mido read it: its track, absolute tick and bytes (meta
// events as 0xFF, type, length, data).
struct MidoMessage {
    int track;
    int tick;
    std::vector<int> bytes;
    bool isNoteOn() const { return bytes.size() == 3 && (bytes[0] & 0xF0) == 0x90 && bytes[2] > 0; }
    bool isNoteOff() const
    {
        return bytes.size() == 3 && ((bytes[0] & 0xF0) == 0x80 || ((bytes[0] & 0xF0) == 0x90 && bytes[2] == 0));
    }
    bool isNote() const { return bytes.size() == 3 && ((bytes[0] & 0xF0) == 0x90 || (bytes[0] & 0xF0) == 0x80); }
    bool isLyric() const { return bytes.size() > 2 && bytes[0] == 0xFF && bytes[1] == 0x05; }
    std::string lyric() const { return std::string(bytes.begin() + 3, bytes.end()); } // one length byte
    bool isEndOfTrack() const { return bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0x2F; }
};

inline std::vector<MidoMessage> readMidoMessages(const std::string& path)
{
    std::vector<MidoMessage> messages;
    for (const auto& m : nlohmann::json::parse(runMidoDump(path)))
        messages.push_back({m["track"], m["tick"], m["bytes"].get<std::vector<int>>()});
    return messages;
}

inline std::vector<MidoMessage> ofTrack(const std::vector<MidoMessage>& messages, int track)
{
    std::vector<MidoMessage> out;
    for (const MidoMessage& m : messages)
        if (m.track == track)
            out.push_back(m);
    return out;
}

} // namespace ptx::test
