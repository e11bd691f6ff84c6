/*
 * Holds one instance's Knob values in atomic arrays indexed by catalogue row, with the texts of
 * text Knobs in a separate vector touched only on the UI thread. Every setter follows one path:
 * locate the slot, skip an unchanged value, store, then countChange and knobChanged. Preset-name
 * Knobs also call into the preset registry, which may set more Knobs of this same set.
 * takeValuesAsDefaults writes the catalogue defaults that every set of the process starts from and
 * resets to.
 */
#include "knobs/KnobSet.h"

#include "knobs/PresetRegistry.h"

#include <cassert>

namespace ptx {
namespace {

// Storage bits of the global files (0x02 | 0x04 = 0x06); a Knob with either bit also advances the
// global change count.
constexpr std::int32_t kGlobalStorage = kStoreGlobalAndSong | kStoreGlobal;

// Texts end at their first NUL, as the files and panels read them.
std::optional<std::string> ownText(std::optional<std::string_view> text)
{
    if (!text)
        return std::nullopt;
    // find returns npos when there is no NUL, and substr(0, npos) keeps the whole view; a view
    // holding a, b, NUL, c becomes "ab".
    return std::string(text->substr(0, text->find('\0')));
}

} // namespace

KnobSet::KnobSet(KnobCatalog& catalog, PresetRegistry* presets)
    : catalog_(&catalog)
    , indexMap_(catalog.indexMap().data())
    , minIndex_(catalog.minIndex())
    , indexCount_(unsigned(catalog.indexMap().size()))
    , values_(new std::atomic<std::int32_t>[std::size_t(catalog.count())])
    , runtime_(new std::atomic<std::int32_t>[std::size_t(catalog.count())])
    , texts_(std::size_t(catalog.count()))
    , presets_(presets)
{
    for (int n = 0; n < catalog.count(); ++n) {
        const KnobInfo& row = catalog.row(n);
        const auto slot = std::size_t(n);
        if (isTextKind(row.kind))
            texts_[slot] = catalog.defaultText(row.index);
        // Text rows start at 1 when the catalogue has a default text and at 0 otherwise, which
        // keeps the slot in step with texts_.
        values_[slot].store(isTextKind(row.kind) ? std::int32_t(texts_[slot].has_value()) : row.defaultValue,
            std::memory_order_relaxed);
        runtime_[slot].store(0, std::memory_order_relaxed);
    }
}

KnobSet::~KnobSet() = default;

void KnobSet::knobChanged(int) noexcept {}

std::optional<std::string_view> KnobSet::text(int index) const noexcept
{
    const std::optional<std::string>& stored = texts_[slotOf(index)];
    return stored ? std::optional<std::string_view>(*stored) : std::nullopt;
}

void KnobSet::countChange(const KnobInfo& info) noexcept
{
    // Released after the value: whoever sees the new count sees the value.
    changeCount_.fetch_add(1, std::memory_order_release);
    if ((info.storage & kGlobalStorage) != 0)
        globalChangeCount_.fetch_add(1, std::memory_order_relaxed);
}

void KnobSet::setValue(int index, std::int32_t value, bool applyPresets)
{
    const std::size_t n = slotOf(index);
    const KnobInfo& row = catalog_->row(int(n));
    if (isTextKind(row.kind)) {
        assert(value == 0 && "a text Knob takes no number but 0 (no text)");
        if (value == 0)
            setText(index, std::nullopt, applyPresets);
        return;
    }
    // Compared before clamping: setting 300 on a stored 127 is a change.
    if (values_[n].load(std::memory_order_relaxed) == value)
        return;
    // Because the comparison comes before the clamp, a request beyond the range on a Knob already
    // at its limit stores the same number. It still counts and notifies, so the next save writes
    // it.
    values_[n].store(clampToRange(row, value), std::memory_order_relaxed);
    countChange(row);
    knobChanged(index);
}

void KnobSet::copyValuesFrom(const KnobSet& other)
{
    assert(other.catalog_ == catalog_);
    for (const KnobInfo& row : catalog_->rows()) {
        if (isTextKind(row.kind)) {
            const std::optional<std::string_view> text = other.text(row.index);
            if (text != this->text(row.index))
                setText(row.index, text, false);
        } else {
            setValue(row.index, other.value(row.index), false);
        }
    }
}

void KnobSet::setText(int index, std::optional<std::string_view> text, bool applyPresets)
{
    const std::size_t n = slotOf(index);
    const KnobInfo& row = catalog_->row(int(n));
    if (!isTextKind(row.kind)) {
        assert(false && "setText on a number Knob");
        return;
    }
    std::optional<std::string> incoming = ownText(text);
    // The owned copy is compared after the cut at the first NUL, so texts that differ only past a
    // NUL count as unchanged.
    if (incoming != texts_[n]) {
        texts_[n] = std::move(incoming);
        values_[n].store(std::int32_t(texts_[n].has_value()), std::memory_order_relaxed);
        countChange(row);
        knobChanged(index);
    }
    // This runs even when the text was unchanged, so setting the same preset name again applies
    // that preset again.
    if (applyPresets && row.kind == KnobKind::PresetName)
        applyPresetLink(row, texts_[n]);
}

void KnobSet::applyPresetLink(const KnobInfo& info, const std::optional<std::string>& text)
{
    PresetLibrary* library = presets_ != nullptr ? presets_->libraryForGroup(info.code) : nullptr;
    if (library == nullptr)
        return;
    // Copied: applying the preset may set this very Knob again.
    const std::optional<std::string> name = text;
    if (name)
        library->applyPreset(*this, *name);
    else
        library->resetGroupToDefaults(*this);
}

void KnobSet::setRuntimeValue(int index, std::int32_t value) noexcept
{
    const std::size_t n = slotOf(index);
    if (runtime_[n].load(std::memory_order_relaxed) == value)
        return;
    runtime_[n].store(value, std::memory_order_relaxed);
    // The row's storage decides which counts move, so a runtime change of a globally stored Knob
    // also advances the global change count.
    countChange(catalog_->row(int(n)));
    knobChanged(index);
}

void KnobSet::resetToDefault(int index)
{
    const KnobInfo& row = info(index);
    if (isTextKind(row.kind)) {
        const std::optional<std::string>& text = catalog_->defaultText(index);
        // applyPresets is true: a preset-name Knob reset to a default name applies that preset,
        // and one reset to no text returns its group to the library defaults.
        setText(index, text ? std::optional<std::string_view>(*text) : std::nullopt, true);
    } else {
        setValue(index, row.defaultValue, true);
    }
}

void KnobSet::resetAll()
{
    for (const KnobInfo& row : catalog_->rows())
        resetToDefault(row.index);
}

void KnobSet::takeValuesAsDefaults()
{
    for (int n = 0; n < catalog_->count(); ++n) {
        const KnobInfo& row = catalog_->row(n);
        if (isTextKind(row.kind)) {
            const std::optional<std::string>& stored = texts_[std::size_t(n)];
            catalog_->setDefaultText(row.index, stored ? std::optional<std::string_view>(*stored) : std::nullopt);
        } else {
            catalog_->setDefault(row.index, values_[std::size_t(n)].load(std::memory_order_relaxed));
        }
    }
}

} // namespace ptx
