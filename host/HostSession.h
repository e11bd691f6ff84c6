#pragma once
// HostSession: one run of the reference host, start to finish. Builds the
// host's services (transport, task thread, ports), installs them behind
// the exports, loads the plug-in and drives it the way a sequencer does:
// effOpen, sample rate and block size, effMainsChanged 1, the song state by
// effSetChunk, the transport started at tick 0 and run for the bars asked
// at the tempo (audio blocks running all along), stopped, a short tail for
// the last notes to end, effMainsChanged 0, effClose; then the recording
// and the audio file are written. [ui]
//
// With `gui` every instance's editor is shown in a window of its own while
// the session plays (EditorWindows.h); closing a window ends the session.
//
// With `hostMidi` the host takes the plug-in's MIDI as a DAW does
// (audioMasterProcessEvents inside each audio block) and, with `record`,
// records that instead of a MIDI port: each event at its song frame.
//
// With `jack` the transport follows JACK transport instead (see
// playFollowing in the source): the run locates JACK transport to 0 and
// starts it (or, with `follow`, waits for another program to), plays while
// it rolls, and ends after `bars` bars of rolling.

#include "host/HostMidiInput.h"
#include "host/PluginLoader.h"
#include "host/SongSource.h"

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace ptx {
class Prompter;
}

namespace ptx::host {

struct SessionOptions {
    std::filesystem::path plugin;
    std::optional<SongRequest> song;  // none: the plug-in's own start-up state
    std::int32_t tempo = 0;           // beats per minute; 0: the song's, else 120
    std::int32_t bars = 16;
    std::filesystem::path record;     // a Standard MIDI File of what the plug-in sent
    std::filesystem::path audio;      // a WAV file of the plug-in's outputs
    bool jack = false;                // a JACK MIDI port and JACK transport
    bool follow = false;              // with jack: never start JACK transport, wait for it
    std::int32_t waitSeconds = 60;    // with jack: longest wait for the transport to roll
    std::vector<std::string> connect; // with jack: input ports "midi_out" is connected to
    AudioFormat format;
    std::int32_t tailMillis = 500;    // after the stop, for the last notes to end
    bool gui = false;                 // editor windows (X11), idled every 20 ms
    std::int32_t instances = 1;       // plug-in instances; the first one gets the audio blocks
    std::int32_t cycles = 0;          // with gui: editor open/close cycles before playing
    std::int32_t startSeconds = 0;    // with gui: seconds the editors stay open before the transport starts
    bool hostMidi = false;            // take the plug-in's MIDI through audioMasterProcessEvents
    bool progress = false;            // the progress line even when stderr is no terminal
    std::filesystem::path saveSong;   // the first instance's song state, written when the session ends
};

// What a finished session reports.
struct SessionResult {
    std::size_t messagesRecorded = 0;
    std::uint64_t messagesDropped = 0;
    std::int64_t blocksProcessed = 0;
    std::int32_t tempoMilli = 0;
    HostMidiInput::Counts hostMidi;   // with hostMidi: the lists the plug-in handed over
    bool silentAudio = false;         // with audio: every sample was 0
};

// Throws PluginLoadError when the plug-in does not start, std::runtime_error
// for a song, file or JACK problem.
SessionResult runSession(const SessionOptions& options, Prompter& prompter, std::ostream& log);

// [any] Microseconds the transport plays for `bars` bars of `meter` at
// `tempoMilli`.
std::int64_t playMicros(std::int32_t bars, HostMeter meter, std::int32_t tempoMilli) noexcept;

} // namespace ptx::host
