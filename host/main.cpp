// plektora-host: the reference host. Loads a VST 2 plug-in (Plektora.so by
// default), offers it the host's real-time services through the exports
// IOM, MEM, TM and MOSM, and plays a song or chart for some bars, recording
// what the plug-in sends and, if asked, its audio.

#include "host/HostSession.h"
#include "library/LibraryPaths.h"
#include "platform/Prompter.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <iostream>

namespace {

// The plug-in beside the executable, else the one of the build tree.
std::filesystem::path defaultPlugin()
{
    // Candidates are tried in order: beside the executable, then a plugin directory beside its
    // parent, then the path fixed at build time.
    const std::filesystem::path exe = ptx::currentExecutable();
    std::vector<std::filesystem::path> candidates;
    if (!exe.empty()) {
        candidates.push_back(exe.parent_path() / "Plektora.so");
        candidates.push_back(exe.parent_path().parent_path() / "plugin" / "Plektora.so");
    }
#ifdef PTX_BUILT_PLUGIN
    candidates.emplace_back(PTX_BUILT_PLUGIN);
#endif
    // The error_code overload makes an unreadable path count as absent instead of throwing.
    std::error_code ec;
    for (const auto& p : candidates)
        if (std::filesystem::is_regular_file(p, ec))
            return p;
    // When nothing exists, the first candidate (or the bare name) is still returned so the load
    // error names a path.
    return candidates.empty() ? std::filesystem::path("Plektora.so") : candidates.front();
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"plektora-host: plays a song or chart through the Plektora plug-in"};
    ptx::host::SessionOptions options;
    std::string plugin, song, chart;
    std::vector<std::string> assignments;
    // Read as a double so the range check works in Hz; it is narrowed to float after parsing.
    double rate = options.format.sampleRate;
    app.add_option("--plugin", plugin, "The VST 2 plug-in to load (default: Plektora.so beside this program)");
    auto* songOption = app.add_option("--song", song, "A song file (.ptx) to play");
    // CLI11 rejects --song and --chart given together during parsing.
    app.add_option("--chart", chart, "A chart to play: plain text (.txt) or a chart file (.cht)")->excludes(songOption);
    app.add_option("--tempo", options.tempo, "Tempo in beats per minute (default: the song's, else 120)")
        ->check(CLI::Range(1, 999));
    // capture_default_str shows the session's default value in the help text.
    app.add_option("--bars", options.bars, "Bars to play")->check(CLI::Range(1, 32767))->capture_default_str();
    app.add_option("--record", options.record, "Write what the plug-in sends as a Standard MIDI File");
    app.add_option("--audio", options.audio, "Write the plug-in's outputs as a 16-bit stereo WAV file");
    // Options marked needs(jackFlag) are rejected by the parser unless --jack is also given.
    auto* jackFlag = app.add_flag("--jack", options.jack,
                                  "A JACK MIDI output port plektora-host:midi_out; the song position follows JACK "
                                  "transport, which the run locates to 0, starts and stops at the end");
    app.add_flag("--follow", options.follow,
                 "With --jack: never start or locate JACK transport; wait for another program to start it, play "
                 "while it rolls, end after --bars bars of rolling or when it stops")
        ->needs(jackFlag);
    app.add_option("--wait", options.waitSeconds,
                   "With --jack: seconds to wait for JACK transport to roll (then exit 2), or to roll again")
        ->check(CLI::Range(1, 3600))->capture_default_str()->needs(jackFlag);
    app.add_option("--connect", options.connect, "With --jack: a JACK input port to connect midi_out to (repeatable)")
        ->needs(jackFlag);
    app.add_option("--block", options.format.blockSize, "Audio block size in frames")
        ->check(CLI::Range(16, 8192))->capture_default_str();
    app.add_option("--rate", rate, "Sample rate in Hz")->check(CLI::Range(8000.0, 192000.0))->capture_default_str();
    app.add_option("--tail", options.tailMillis, "Milliseconds after the stop for the last notes to end")
        ->check(CLI::Range(0, 60000))->capture_default_str();
    app.add_option("--set", assignments, "A Knob value for the song: CODE=VALUE (repeatable)");
    auto* guiFlag = app.add_flag("--gui", options.gui,
                                 "Show each instance's editor in an X11 window while playing (effEditIdle every "
                                 "20 ms); closing a window ends the run");
    app.add_option("--instances", options.instances, "Plug-in instances (the first one gets the audio blocks)")
        ->check(CLI::Range(1, 8))->capture_default_str();
    app.add_option("--cycles", options.cycles,
                   "With --gui: open and close the editors this many times first and report the memory growth")
        ->check(CLI::Range(0, 100000))->needs(guiFlag);
    app.add_option("--save-song", options.saveSong,
                   "After the run (and the editors' closing) write the first instance's song state (effGetChunk) "
                   "to this song file (.ptx), as a host stores it in its project");
    app.add_option("--start", options.startSeconds,
                   "With --gui: seconds the editors stay open with the transport stopped before it starts (the "
                   "recording then counts from the editors' opening)")
        ->check(CLI::Range(0, 3600))->needs(guiFlag);
    app.add_flag("--host-midi", options.hostMidi,
                 "Take the plug-in's MIDI as a DAW does (audioMasterProcessEvents in each audio block); with "
                 "--record, record that instead of a MIDI port");
    app.add_flag("--progress", options.progress,
                 "Show the progress line (bar, time, rolling) on stderr even when it is no terminal");
    // On a parse error, or for --help, this macro returns from main with CLI11's exit code.
    CLI11_PARSE(app, argc, argv);

    options.format.sampleRate = static_cast<float>(rate);
    options.plugin = plugin.empty() ? defaultPlugin() : std::filesystem::path(plugin);
    // Knob assignments travel only inside a song request, so --set is dropped when neither --song
    // nor --chart is given.
    if (!song.empty() || !chart.empty())
        options.song = ptx::host::SongRequest{song, chart, assignments};
    else if (!options.gui) {
        // Without a song the plug-in would play its empty start-up chart:
        // silence for the whole run. With the editor open, the user writes one.
        std::cerr << "plektora-host: no song to play: give --song FILE (.ptx) or --chart FILE (.txt, .cht), "
                     "e.g. --chart examples/wagon-road.txt\n";
        // Exit code 2, the same as a failing run.
        return 2;
    }
    try {
        ptx::StderrPrompter prompter;
        // Progress and diagnostics go to stderr; only the recording summary goes to stdout.
        const ptx::host::SessionResult result = ptx::host::runSession(options, prompter, std::cerr);
        if (!options.record.empty())
            std::cout << "recorded " << result.messagesRecorded << " messages to " << options.record.string()
                      << "\n";
        // Dropped messages are reported but leave the exit code at 0.
        if (result.messagesDropped > 0)
            std::cerr << "plektora-host: " << result.messagesDropped << " messages could not be sent\n";
        if (options.hostMidi) {
            const auto& m = result.hostMidi;
            std::cerr << "plektora-host: host MIDI: " << m.events << " events in " << m.lists << " lists of "
                      << result.blocksProcessed << " blocks; unsorted lists " << m.unsorted
                      << ", events outside their block " << m.outOfBlock << ", second lists in a block "
                      << m.extraLists << "\n";
        }
        // The silence note is a warning; the run still exits 0.
        if (result.silentAudio)
            std::cerr << "plektora-host: " << options.audio.string()
                      << " is silent: the plug-in sends MIDI (to a MIDI port or the host MIDI output) and makes "
                         "no sound of its own. For the song as audio use `plektora render SONG --audio FILE.wav`; "
                         "to hear it live, play the MIDI on a synthesizer (--jack --connect PORT)\n";
        return 0;
    } catch (const ptx::host::PluginLoadError& error) {
        std::cerr << "plektora-host: " << error.what() << "\n";
        return 1;
    } catch (const std::exception& error) {
        std::cerr << "plektora-host: " << error.what() << "\n";
        return 2;
    }
}
