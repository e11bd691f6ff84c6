/*
 * Keeps one library's presets sorted by byte-wise name. Each preset holds one value per member of
 * the library's knob group, in group order. Saving and deleting raise the change count and call
 * the hook given at construction. A library block stores its member list (code and kind) before
 * the presets. On reading, each stored member is mapped by code to its current group position;
 * unknown or kind-mismatched members are dropped, missing members take catalogue defaults, and
 * numbers are clamped. parseBlock reads a block without touching the library, and addPresets
 * merges the result in.
 */
#include "knobs/PresetStore.h"

#include "knobs/KnobCatalog.h"
#include "knobs/KnobSet.h"
#include "platform/ByteStream.h"

#include <algorithm>

namespace ptx {
namespace {

// Byte-wise over the common length, the shorter name first on a tie: a, ab, b.
bool nameBefore(std::string_view a, std::string_view b) noexcept
{
    // Bytes are compared as unsigned values, so UTF-8 bytes of 0x80 and above sort after ASCII
    // whether or not char is signed.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
        [](char x, char y) { return std::uint8_t(x) < std::uint8_t(y); });
}

bool presetBefore(const Preset& preset, std::string_view name) noexcept
{
    return nameBefore(preset.name, name);
}

std::int32_t readBoundedCount(ByteStream& in, std::int32_t limit, const char* what)
{
    const std::int32_t count = in.readInt32();
    // A negative or oversized count fails before any loop or reserve uses it.
    if (count < 0 || count > limit)
        throw StreamError(std::string("preset library: bad ") + what + " " + std::to_string(count));
    return count;
}

// The name as the prompt shows it: at most 254 bytes, never ending inside a
// UTF-8 sequence.
std::string_view shownName(std::string_view name) noexcept
{
    constexpr std::size_t kShown = 254;
    if (name.size() <= kShown)
        return name;
    std::size_t end = kShown;
    // A byte of the form 10xxxxxx continues a UTF-8 sequence, so the loop steps back to the lead
    // byte and cuts before it. Example: a three-byte character at bytes 253 to 255 makes name[254]
    // a continuation byte, so end becomes 253 and 253 bytes are shown.
    while (end > 0 && (std::uint8_t(name[end]) & 0xC0) == 0x80)
        --end;
    return name.substr(0, end);
}

std::string question(std::string_view verb, std::string_view name)
{
    return "Are you sure you want to " + std::string(verb) + " preset \"" + std::string(shownName(name)) + "\"?";
}

} // namespace

PresetStore::PresetStore(KnobGroup group, std::function<void(std::uint32_t)> changed)
    : group_(std::move(group))
    , changed_(std::move(changed))
{
}

std::vector<std::string> PresetStore::names() const
{
    std::vector<std::string> result;
    result.reserve(presets_.size());
    for (const Preset& preset : presets_)
        result.push_back(preset.name);
    return result;
}

std::vector<Preset>::iterator PresetStore::lowerBound(std::string_view name)
{
    // lower_bound relies on presets_ staying sorted by nameBefore.
    return std::lower_bound(presets_.begin(), presets_.end(), name, presetBefore);
}

const Preset* PresetStore::find(std::string_view name) const
{
    const auto it = std::lower_bound(presets_.begin(), presets_.end(), name, presetBefore);
    // lower_bound gives the first preset not before `name`, and only an equal name counts as
    // found.
    return it != presets_.end() && it->name == name ? &*it : nullptr;
}

void PresetStore::insert(Preset preset)
{
    const auto it = lowerBound(preset.name);
    // A preset with the same name is overwritten, so each name appears at most once.
    if (it != presets_.end() && it->name == preset.name)
        *it = std::move(preset);
    else
        presets_.insert(it, std::move(preset));
}

void PresetStore::changed()
{
    // The count rises before the hook runs, so the registry's sum already differs when it decides
    // whether to save.
    ++changeCount_;
    if (changed_)
        changed_(code());
}

void PresetStore::savePreset(std::string_view name, const KnobSet& knobs)
{
    // Values are captured in group order, one for each member.
    Preset preset{std::string(name), {}};
    preset.values.reserve(std::size_t(group_.count()));
    for (int index : group_.indexes())
        preset.values.push_back(storedKnobValue(knobs, index));
    insert(std::move(preset));
    changed();
}

bool PresetStore::deletePreset(std::string_view name)
{
    const auto it = lowerBound(name);
    // An unknown name returns false and changes no count.
    if (it == presets_.end() || it->name != name)
        return false;
    presets_.erase(it);
    changed();
    return true;
}

void PresetStore::applyPreset(KnobSet& knobs, std::string_view name)
{
    const Preset* found = find(name);
    if (found == nullptr)
        return;
    // Copied: a knob change may reach code that saves or deletes presets.
    const Preset preset = *found;
    // A preset's values run parallel to the group's indexes, so a preset must hold group_.count()
    // values.
    for (int position = 0; position < group_.count(); ++position) {
        const int index = group_.indexes()[std::size_t(position)];
        const PresetValue& value = preset.values[std::size_t(position)];
        if (isTextKind(knobs.info(index).kind))
            knobs.setText(index, value.text);
        else
            knobs.setValue(index, value.number);
    }
}

bool PresetStore::equalsPreset(std::string_view name, const KnobSet& knobs) const
{
    const Preset* preset = find(name);
    if (preset == nullptr)
        return false;
    for (int position = 0; position < group_.count(); ++position) {
        const int index = group_.indexes()[std::size_t(position)];
        // Values are compared in their stored form, member by member, and the first difference
        // decides.
        if (!(storedKnobValue(knobs, index) == preset->values[std::size_t(position)]))
            return false;
    }
    return true;
}

void PresetStore::resetGroupToDefaults(KnobSet& knobs)
{
    for (int index : group_.indexes())
        knobs.resetToDefault(index);
}

// Fills the members that a read block does not carry.
PresetValue PresetStore::defaultValue(int index) const
{
    const KnobCatalog& catalog = group_.catalog();
    PresetValue value;
    if (isTextKind(catalog.info(index).kind))
        value.text = catalog.defaultText(index);
    else
        value.number = catalog.info(index).defaultValue;
    return value;
}

void PresetStore::writeBlock(ByteStream& out) const
{
    const KnobCatalog& catalog = group_.catalog();
    out.writeInt32(kPresetBlockVersion);
    // The member header lets a later reader map the values even after the group changes.
    out.writeInt32(group_.count());
    for (int index : group_.indexes()) {
        out.writeUInt32(catalog.info(index).code);
        out.writeUInt8(std::uint8_t(catalog.info(index).kind));
    }
    out.writeInt32(std::int32_t(presets_.size()));
    for (const Preset& preset : presets_) {
        // Names longer than kMaxPresetNameLength bytes are cut to that length on writing.
        out.writeText(std::string_view(preset.name).substr(0, kMaxPresetNameLength));
        for (int position = 0; position < group_.count(); ++position) {
            const int index = group_.indexes()[std::size_t(position)];
            writeKnobValue(out, catalog.info(index).kind, preset.values[std::size_t(position)]);
        }
    }
}

std::vector<PresetStore::BlockMember> PresetStore::readMembers(ByteStream& in) const
{
    const KnobCatalog& catalog = group_.catalog();
    const std::int32_t count = readBoundedCount(in, kMaxPresetMembers, "member count");
    std::vector<BlockMember> members;
    members.reserve(std::size_t(count));
    for (std::int32_t n = 0; n < count; ++n) {
        const std::uint32_t code = in.readUInt32();
        const KnobKind kind = readKnobKind(in);
        const int row = catalog.rowOfCode(code);
        // Position -1 marks a member whose value is read and then dropped.
        int position = row < 0 ? -1 : group_.position(catalog.row(row).index);
        // The value is still decoded with its stored kind, which keeps the stream aligned. It is
        // dropped when its text-ness differs from the catalogue row.
        if (position >= 0 && isTextKind(kind) != isTextKind(catalog.row(row).kind))
            position = -1;
        members.push_back({position, kind});
    }
    return members;
}

Preset PresetStore::readPreset(ByteStream& in, const std::vector<BlockMember>& members) const
{
    Preset preset{in.readText(kMaxPresetNameLength), {}};
    preset.values.reserve(std::size_t(group_.count()));
    // Every value starts at the catalogue default, so members absent from the file keep it.
    for (int index : group_.indexes())
        preset.values.push_back(defaultValue(index));
    for (const BlockMember& member : members) {
        // The value is read even for a dropped member, so the stream position stays right for the
        // next one.
        PresetValue value = readKnobValue(in, member.kind);
        if (member.position < 0)
            continue;
        const KnobInfo& info = group_.catalog().info(group_.indexes()[std::size_t(member.position)]);
        if (!isTextKind(info.kind))
            value.number = clampToRange(info, value.number);
        preset.values[std::size_t(member.position)] = std::move(value);
    }
    return preset;
}

std::vector<Preset> PresetStore::parseBlock(ByteStream& in) const
{
    if (const std::int32_t version = in.readInt32(); version != kPresetBlockVersion)
        throw StreamError("preset library: unknown version " + std::to_string(version));
    const std::vector<BlockMember> members = readMembers(in);
    const std::int32_t count = readBoundedCount(in, kMaxPresetsPerLibrary, "preset count");
    std::vector<Preset> presets;
    for (std::int32_t n = 0; n < count; ++n)
        presets.push_back(readPreset(in, members));
    return presets;
}

void PresetStore::readBlock(ByteStream& in)
{
    addPresets(parseBlock(in)); // nothing joins before the whole block is read
}

void PresetStore::addPresets(std::vector<Preset> presets)
{
    const auto before = [](const Preset& a, const Preset& b) { return nameBefore(a.name, b.name); };
    const auto same = [](const Preset& a, const Preset& b) { return a.name == b.name; };
    // The later of two presets with one name wins: reversed, a stable sort
    // puts it first, and unique keeps the first.
    std::reverse(presets.begin(), presets.end());
    std::stable_sort(presets.begin(), presets.end(), before);
    // Example: incoming x(first), y, x(second) reverse to x(second), y, x(first). The stable sort
    // gives x(second), x(first), y, and unique keeps x(second).
    presets.erase(std::unique(presets.begin(), presets.end(), same), presets.end());
    std::vector<Preset> merged;
    merged.reserve(presets_.size() + presets.size());
    auto kept = presets_.begin();
    for (Preset& added : presets) {
        // This is a standard merge of two sorted lists: kept presets that sort before the added
        // one are moved in first.
        while (kept != presets_.end() && before(*kept, added))
            merged.push_back(std::move(*kept++));
        // A kept preset with the same name is skipped, so the added preset replaces it.
        if (kept != presets_.end() && kept->name == added.name)
            ++kept; // replaced
        merged.push_back(std::move(added));
    }
    // The remaining kept presets are appended. The change count and the hook are untouched, so
    // reading is not a change.
    merged.insert(merged.end(), std::make_move_iterator(kept), std::make_move_iterator(presets_.end()));
    presets_ = std::move(merged);
}

// Reads the same layout as parseBlock but keeps only the kinds, which decide how many bytes each
// value takes.
void PresetStore::skipBlock(ByteStream& in)
{
    if (const std::int32_t version = in.readInt32(); version != kPresetBlockVersion)
        throw StreamError("preset library: unknown version " + std::to_string(version));
    // The same bounds as in parseBlock apply, so a block that parseBlock would reject also fails
    // here.
    const std::int32_t memberCount = readBoundedCount(in, kMaxPresetMembers, "member count");
    std::vector<KnobKind> kinds;
    for (std::int32_t n = 0; n < memberCount; ++n) {
        in.readUInt32();
        kinds.push_back(readKnobKind(in));
    }
    const std::int32_t count = readBoundedCount(in, kMaxPresetsPerLibrary, "preset count");
    for (std::int32_t n = 0; n < count; ++n) {
        in.readText(kMaxPresetNameLength);
        for (KnobKind kind : kinds)
            readKnobValue(in, kind);
    }
}

// Both prompts show the name through shownName, so a very long name is cut at a character
// boundary.
std::string replacePresetQuestion(std::string_view name)
{
    return question("replace", name);
}

std::string deletePresetQuestion(std::string_view name)
{
    return question("delete", name);
}

} // namespace ptx
