#pragma once
// VST 2 event lists: effProcessEvents (host to plug-in) and
// audioMasterProcessEvents (plug-in to host) pass a VstEvents holding
// pointers to events of kind-specific layout, all 32 bytes for MIDI.

#include <cstddef>
#include <cstdint>

namespace ptx::vst2 {

enum EventType : std::int32_t {
    kVstMidiType = 1,
    kVstSysExType = 6,
};

// VstMidiEvent::flags
enum MidiEventFlags : std::int32_t {
    kVstMidiEventIsRealtime = 1,
};

// The generic header every event starts with.
struct VstEvent {
    std::int32_t type = 0;
    std::int32_t byteSize = 0;     // size of the event after the first two fields
    std::int32_t deltaFrames = 0;  // frame offset inside the current block
    std::int32_t flags = 0;
    char data[16] = {};
};

struct VstMidiEvent {
    std::int32_t type = kVstMidiType;
    std::int32_t byteSize = 24;
    std::int32_t deltaFrames = 0;
    std::int32_t flags = 0;
    std::int32_t noteLength = 0;  // frames, 0 when unknown
    std::int32_t noteOffset = 0;
    char midiData[4] = {};        // 1 to 3 MIDI bytes, the rest 0
    char detune = 0;              // cents, -64..63
    char noteOffVelocity = 0;
    char reserved1 = 0;
    char reserved2 = 0;
};

// The list header: numEvents pointers follow `events` in the same block; the
// declared array of two is only the minimum, hosts allocate as many as needed.
struct VstEvents {
    std::int32_t numEvents = 0;
    std::intptr_t reserved = 0;
    VstEvent* events[2] = {};
};

static_assert(sizeof(VstEvent) == 32);
static_assert(offsetof(VstEvent, deltaFrames) == 8);
static_assert(sizeof(VstMidiEvent) == 32);
static_assert(offsetof(VstMidiEvent, noteLength) == 16);
static_assert(offsetof(VstMidiEvent, midiData) == 24);
static_assert(offsetof(VstMidiEvent, detune) == 28);
static_assert(offsetof(VstEvents, numEvents) == 0);
static_assert(offsetof(VstEvents, reserved) == 8);
static_assert(offsetof(VstEvents, events) == 16);
static_assert(sizeof(VstEvents) == 32);

// A fixed-capacity event list a host (or we, towards a hosted instrument)
// fills in place: the header and its pointer array in one object, so it can
// live on the audio path without allocation.
template <int Capacity>
struct VstEventBlock {
    std::int32_t numEvents = 0;
    std::intptr_t reserved = 0;
    VstEvent* events[Capacity] = {};

    VstEvents* list() noexcept { return reinterpret_cast<VstEvents*>(this); }
};

} // namespace ptx::vst2
