#pragma once
// PluginSetup: what an instance is connected to besides its host callback —
// the process's host link, the timer that drives port contexts, the list of
// installed instruments, the knob files' folders and the profile's tunables.
// The library's entry point fills it for the process; tests build their own
// (a fake host's link, a manual timer, scratch folders).

#include "knobs/KnobStore.h"
#include "plugin/EditorWindow.h"
#include "song/SongEngine.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace ptx {

class HostLink;
class InstrumentList;
class PresetRegistryStore;
class RtTimer;

struct PluginSetup {
    std::shared_ptr<HostLink> link;              // null: the process link over no host services
    RtTimer* timer = nullptr;                    // null: the process timer
    const InstrumentList* instruments = nullptr; // null: none installed
    std::optional<KnobFolders> knobFolders;      // none: no knob file is read or written
    PresetRegistryStore* presets = nullptr;
    std::int32_t stripStep = kStripHoleStep.defaultValue;
    // The editor: its window (null: none can be opened), the size stored in
    // the profile ("Layout" / "FrameX", "FrameY"; 0: the default 682 × 400)
    // and the factory data folder.
    EditorWindowFactory editorFactory = nullptr;
    std::int32_t editorWidth = 0;
    std::int32_t editorHeight = 0;
    std::filesystem::path dataDir;
    // A song (.ptx) every new instance loads at start, as if the host had
    // handed it over as the chunk ("Undocumented/StartSong"): for hosts
    // driven by scripts, where nobody opens the editor. Empty: none.
    std::filesystem::path startSong;
};

} // namespace ptx
