// plektora smf dump <file.mid> [--json]: the header and every event of a
// Standard MIDI File with its absolute tick, read by the program's own
// reader, so a file the program wrote or refused can be looked at. A file the
// reader finds damaged ends in exit code 2 with the reason, nothing else.
// Tracks are numbered from 1 in every output.

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "platform/ByteStreams.h"
#include "realtime/MidiFile.h"
#include "realtime/MidiFileWalker.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace ptx::cli {

namespace {

struct DumpOptions {
    std::string path;
    bool json = false;
};

// data1 holds the meta type, and the types from kMetaText through kMetaCuePoint are treated as one
// contiguous range of text events.
bool isTextMeta(const MidiEvent& e)
{
    return e.isMeta() && e.data1 >= kMetaText && e.data1 <= kMetaCuePoint;
}

std::string payloadText(const MidiEvent& e)
{
    // The bytes are copied as they are, with no encoding check; printable and the JSON error
    // handler deal with whatever they contain.
    return {reinterpret_cast<const char*>(e.payload.data()), e.payload.size()};
}

// Text for a terminal: printable ASCII as is, the rest as \xNN.
std::string printable(std::string_view text)
{
    std::string out;
    for (unsigned char c : text) {
        // Quote and backslash are escaped as well, so the result can sit between the double quotes
        // eventLine puts around it: a tab becomes \x followed by toHex of 0x09.
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else {
            const std::uint8_t b = c;
            out += "\\x" + toHex({&b, 1});
        }
    }
    return out;
}

MidiFile readFile(const std::string& path)
{
    MidiFile file;
    MidiFileStatus status;
    // Failing to open the file arrives as a StreamError and a bad format as a failed status; both
    // end as BadInput.
    try {
        FileByteStream stream(path, FileByteStream::Mode::Read);
        status = file.read(stream);
    } catch (const StreamError& e) {
        throw BadInput(e.what());
    }
    if (!status.ok())
        throw BadInput(path + ": " + status.reason);
    return file;
}

// The walk stops at damage. The throw then drops the events collected so far, so a damaged file
// prints no partial dump.
std::vector<WalkedEvent> walkAll(const MidiFile& file, const std::string& path)
{
    std::vector<WalkedEvent> events;
    MidiFileWalker walker(file);
    WalkedEvent e;
    while (walker.next(e))
        events.push_back(e);
    if (walker.damage())
        throw BadInput(path + ": " + walker.damage()->describe());
    return events;
}

nlohmann::json eventJson(const WalkedEvent& w)
{
    const MidiEvent& e = w.event;
    // Tracks are counted from 0 in the walker and shown from 1.
    nlohmann::json j{{"tick", w.tick}, {"track", w.track + 1}, {"status", e.status}};
    if (e.isChannel()) {
        // Channel messages whose status takes one data byte, per hasOneDataByte, list only data1.
        j["data"] = hasOneDataByte(e.status) ? nlohmann::json::array({e.data1})
                                              : nlohmann::json::array({e.data1, e.data2});
        return j;
    }
    // Meta and sysex events show their payload as a list of byte values.
    j["data"] = std::vector<int>(e.payload.begin(), e.payload.end());
    if (e.isMeta())
        j["type"] = e.data1;
    if (e.isSysEx())
        j["length"] = e.payload.size();
    if (isTextMeta(e))
        j["text"] = payloadText(e);
    return j;
}

std::string eventLine(const WalkedEvent& w)
{
    const MidiEvent& e = w.event;
    std::ostringstream line;
    // Status and data bytes are written in hex through toHex, one byte each.
    line << w.tick << "\ttrack " << w.track + 1 << '\t' << toHex({&e.status, 1});
    if (e.isChannel()) {
        line << ' ' << toHex({&e.data1, 1});
        if (!hasOneDataByte(e.status))
            line << ' ' << toHex({&e.data2, 1});
    } else if (e.isMeta()) {
        // Text metas print their payload escaped and quoted; any other non-empty meta payload
        // prints as hex.
        line << " meta " << toHex({&e.data1, 1});
        if (isTextMeta(e))
            line << " \"" << printable(payloadText(e)) << '"';
        else if (!e.payload.empty())
            line << ' ' << toHex(e.payload);
    } else if (e.isSysEx()) {
        line << " sysex length " << e.payload.size();
    }
    return line.str();
}

void dump(const DumpOptions& options)
{
    // The whole file is read and walked before anything is written, so a damaged file ends without
    // partial output.
    const MidiFile file = readFile(options.path);
    const std::vector<WalkedEvent> events = walkAll(file, options.path);
    if (options.json) {
        nlohmann::json j{{"format", file.format},
                         {"tracks", file.trackCount()},
                         {"division", file.division},
                         {"events", nlohmann::json::array()}};
        for (const WalkedEvent& w : events)
            j["events"].push_back(eventJson(w));
        // Text events are whatever bytes the file holds; invalid UTF-8 is replaced.
        std::cout << j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        return;
    }
    std::cout << "format " << file.format << ", " << file.trackCount() << " tracks, division "
              << file.division << '\n';
    for (const WalkedEvent& w : events)
        std::cout << eventLine(w) << '\n';
}

} // namespace

void addSmfCommand(CLI::App& app)
{
    CLI::App* smf = app.add_subcommand("smf", "Standard MIDI Files");
    smf->require_subcommand(1);
    // The options live in a shared_ptr captured by the callback, which CLI11 calls after parsing.
    auto options = std::make_shared<DumpOptions>();
    CLI::App* dumpCmd = smf->add_subcommand("dump", "Print the header and every event of a MIDI file "
                                                    "(absolute tick, track from 1, status, data)");
    dumpCmd->add_option("file", options->path, "the .mid file")->required();
    dumpCmd->add_flag("--json", options->json, "print one JSON object");
    dumpCmd->callback([options] { dump(*options); });
}

} // namespace ptx::cli
