#pragma once
// KnobSet: the values of every Knob for one plug-in instance (owned by its
// song engine), with change counting and notification.
//
// Threads. The generator reads values on the real-time side while the editor,
// the file and preset code and the keyboard write them on the UI thread. Each
// value is a 32-bit atomic read and written with relaxed ordering: single
// values are the only shared state, so no ordering between Knobs is promised.
// value() is two array reads (index map, then values) with no lock and no
// allocation.
//
// Text Knobs (preset names and texts). Their text is held apart, as an owned
// std::string, and is read and replaced only on the UI thread. Their 32-bit
// slot holds 1 while a text is set and 0 for none, so the real-time side can
// still ask "is there a text" without touching the string. A text is taken up
// to its first NUL byte, as the file formats and the panels treat texts.
//
// Runtime values are a second, unsaved int32 per Knob that the generator uses
// for state it derives; they are never clamped.
//
// Notification. Every change of a value or runtime value increments the
// change count (and the global change count for Knobs stored in the global
// files), then calls knobChanged(index) on the thread that made the change.

#include "knobs/KnobCatalog.h"
#include "knobs/KnobInfo.h"

#include <atomic>
#include <cassert>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ptx {

class PresetRegistry;

class KnobSet {
public:
    // [ui] Values start at the catalogue's current defaults; runtime values at 0.
    explicit KnobSet(KnobCatalog& catalog = KnobCatalog::instance(), PresetRegistry* presets = nullptr);
    virtual ~KnobSet();

    KnobSet(const KnobSet&) = delete;
    KnobSet& operator=(const KnobSet&) = delete;

    // [rt] The value of a Knob; for text Knobs 1 while a text is set, else 0.
    // The index must be one of the table's.
    std::int32_t value(int index) const noexcept
    {
        return values_[slotOf(index)].load(std::memory_order_relaxed);
    }

    // [ui] The text of a text Knob; none when it holds no text or is a number.
    std::optional<std::string_view> text(int index) const noexcept;

    // [any] The table row of a Knob.
    const KnobInfo& info(int index) const noexcept { return catalog_->info(index); }

    // [any]
    KnobCatalog& catalog() const noexcept { return *catalog_; }

    // [ui] Sets a number or choice Knob. A value that differs from the stored
    // one (compared before clamping, so 300 differs from a stored 127) is
    // stored clamped to the range, counted and notified. For text Knobs only
    // 0 makes sense: it means setText(index, none, applyPresets).
    void setValue(int index, std::int32_t value, bool applyPresets = true);

    // [ui] Sets a text Knob (none = no text); a different text is stored as a
    // copy, counted and notified. Then, changed or not, a preset-name Knob with
    // applyPresets looks up the preset library of its code: a text applies the
    // preset of that name, no text resets the library's group to its defaults.
    void setText(int index, std::optional<std::string_view> text, bool applyPresets = true);

    // [rt] The runtime value of a Knob.
    std::int32_t runtimeValue(int index) const noexcept
    {
        return runtime_[slotOf(index)].load(std::memory_order_relaxed);
    }

    // [rt] Stores a runtime value (not clamped); a different one is counted
    // and notified. Runtime values have a single writer, the generator.
    void setRuntimeValue(int index, std::int32_t value) noexcept;

    // [ui] Sets a Knob to its catalogue default, applying presets.
    void resetToDefault(int index);

    // [ui] resetToDefault for every row in table order.
    void resetAll();

    // [ui] Every value and text of `other` (a set of the same catalogue)
    // without applying presets: what a read into a stand-in gave, taken
    // over whole. Each Knob that differs counts as a change.
    void copyValuesFrom(const KnobSet& other);

    // [ui] Makes the current values the catalogue's defaults (texts copied).
    // The defaults are process-wide: every knob set of the process resets to
    // them from now on.
    void takeValuesAsDefaults();

    // [any] Changes of any value or runtime value so far (wraps around).
    std::int32_t changeCount() const noexcept { return changeCount_.load(std::memory_order_acquire); }

    // [any] Changes of Knobs stored in the global files (storage 0x02 or 0x04).
    std::int32_t globalChangeCount() const noexcept { return globalChangeCount_.load(std::memory_order_relaxed); }

    // [ui] The preset registry used by preset-name Knobs (not owned; may be null).
    PresetRegistry* presetRegistry() const noexcept { return presets_; }
    void setPresetRegistry(PresetRegistry* presets) noexcept { presets_ = presets; }

protected:
    // [any] Called after each change, on the thread that made it: the UI
    // thread for values and texts, the real-time side for runtime values, so
    // an override must neither block nor allocate. The default does nothing.
    virtual void knobChanged(int index) noexcept;

private:
    // The row of a knob index, which is also its slot in the value arrays;
    // unchecked in release builds, as every caller uses indexes of the table.
    std::size_t slotOf(int index) const noexcept
    {
        assert(unsigned(index) - unsigned(minIndex_) < indexCount_ && indexMap_[index - minIndex_] >= 0);
        return std::size_t(indexMap_[index - minIndex_]);
    }
    void countChange(const KnobInfo& info) noexcept;
    void applyPresetLink(const KnobInfo& info, const std::optional<std::string>& text);

    KnobCatalog* catalog_;
    const int* indexMap_;
    int minIndex_;
    unsigned indexCount_;
    std::unique_ptr<std::atomic<std::int32_t>[]> values_;
    std::unique_ptr<std::atomic<std::int32_t>[]> runtime_;
    std::vector<std::optional<std::string>> texts_; // per row; UI thread only
    std::atomic<std::int32_t> changeCount_{0};
    std::atomic<std::int32_t> globalChangeCount_{0};
    PresetRegistry* presets_;
};

} // namespace ptx
