#pragma once
// Records the host hands in for the editor rectangle and the output pins.

#include <cstddef>
#include <cstdint>

namespace ptx::vst2 {

// The editor rectangle of effEditGetRect (the plug-in keeps it; the host reads it).
struct ERect {
    std::int16_t top = 0;
    std::int16_t left = 0;
    std::int16_t bottom = 0;
    std::int16_t right = 0;
};

enum PinFlags : std::int32_t {
    kVstPinIsActive = 1,
    kVstPinIsStereo = 1 << 1,
    kVstPinUseSpeaker = 1 << 2,
};

constexpr int kVstMaxLabelLen = 64;
constexpr int kVstMaxShortLabelLen = 8;

// Filled by effGetOutputProperties / effGetInputProperties.
struct VstPinProperties {
    char label[kVstMaxLabelLen] = {};
    std::int32_t flags = 0;
    std::int32_t arrangementType = 0;
    char shortLabel[kVstMaxShortLabelLen] = {};
    char future[48] = {};
};

static_assert(sizeof(ERect) == 8);
static_assert(offsetof(VstPinProperties, flags) == 64);
static_assert(offsetof(VstPinProperties, arrangementType) == 68);
static_assert(offsetof(VstPinProperties, shortLabel) == 72);
static_assert(sizeof(VstPinProperties) == 128);

} // namespace ptx::vst2
