#pragma once
// Reads a MIDI file with Debian's python3-mido, our independent reader: runs
// tests/realtime/mido_dump.py (a JSON array of messages with absolute tick and
// track) and returns what it printed. A failing reader fails the calling test.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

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

} // namespace ptx::test
