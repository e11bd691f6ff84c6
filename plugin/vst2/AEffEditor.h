#pragma once
// The editor side of a VST 2 plug-in: the object effEditGetRect, effEditOpen,
// effEditClose and effEditIdle reach. A thin base in the manner hosts expect;
// the plug-in derives its own editor from it. All calls come on the host's UI
// thread.

#include <cstdint>

#include "plugin/vst2/PinProperties.h"

namespace ptx::vst2 {

class AudioEffectX;

class AEffEditor {
public:
    explicit AEffEditor(AudioEffectX* effect) noexcept : effect_(effect) {}
    virtual ~AEffEditor() = default;
    AEffEditor(const AEffEditor&) = delete;
    AEffEditor& operator=(const AEffEditor&) = delete;

    // [ui] Points *rect at a rectangle the editor keeps; false when it has none.
    virtual bool getRect(ERect** rect)
    {
        if (rect != nullptr)
            *rect = nullptr;
        return false;
    }
    // [ui] parent: the host's window (an X11 window id on Linux). True when open.
    virtual bool open(void* parent)
    {
        systemWindow_ = parent;
        return false;
    }
    // [ui]
    virtual void close() { systemWindow_ = nullptr; }
    // [ui] Runs a posted update.
    virtual void idle()
    {
        if (updateFlag_) {
            updateFlag_ = false;
            update();
        }
    }
    // [ui]
    virtual void update() {}
    // [any] Asks for update() on the next idle.
    virtual void postUpdate() { updateFlag_ = true; }
    // [ui] The key and knob-mode operations decline: -1 means "not taken".
    virtual std::int32_t onKeyDown(std::int32_t /*character*/, std::int32_t /*virtualKey*/, std::int32_t /*modifiers*/)
    {
        return -1;
    }
    virtual std::int32_t onKeyUp(std::int32_t /*character*/, std::int32_t /*virtualKey*/, std::int32_t /*modifiers*/)
    {
        return -1;
    }
    virtual std::int32_t setKnobMode(std::int32_t /*mode*/) { return 0; }

    AudioEffectX* effect() const noexcept { return effect_; }
    void* systemWindow() const noexcept { return systemWindow_; }

protected:
    AudioEffectX* effect_;
    void* systemWindow_ = nullptr;
    bool updateFlag_ = false;
};

} // namespace ptx::vst2
