#pragma once
// The audio module's entry point: `plektora-audio.so`, loaded by `plektora
// render --audio` only when a user asks for audio, so that the synthesizer
// and its libraries (FluidSynth, libsndfile and what they pull in) cost
// nothing to every other run of the tool. A plain C interface, so the
// module and the tool need not agree on anything but this struct.

#include <stddef.h>
#include <stdint.h>

extern "C" {

// Version of this interface; the tool refuses a module of another.
#define PTX_AUDIO_INTERFACE 1

struct PtxAudioRequest {
    const uint8_t* midi;    // a Standard MIDI File
    size_t midiSize;
    const char* soundFont;  // a General MIDI SoundFont (.sf2)
    const char* output;     // .wav or .flac; written atomically
    int sampleRate;         // 44100
    int tailMs;             // silence-to-be after the last event
    double peakDbfs;        // the loudest sample is scaled to this (e.g. -1)
    // Progress from 0 to 1, may be null.
    void (*progress)(void* context, double done);
    void* progressContext;
};

struct PtxAudioResult {
    double seconds;     // length of the audio written
    double peakDbfs;    // of the samples written
    double rmsDbfs;
};

// 0 on success; otherwise a one-line reason in `error` (NUL-ended).
typedef int (*PtxRenderAudio)(const struct PtxAudioRequest* request, struct PtxAudioResult* result, char* error,
                              size_t errorSize);
typedef int (*PtxAudioInterface)(void);

} // extern "C"

// The symbols the module exports.
#define PTX_AUDIO_RENDER_SYMBOL "ptx_render_audio"
#define PTX_AUDIO_INTERFACE_SYMBOL "ptx_audio_interface"
