#pragma once
// TabsModel: the parameter container's tabs. Seven tabs in a fixed order,
// each showing one panel; before the user chooses one, the container shows
// the page whose dialog id the song engine holds (224, an empty page, for a
// fresh instance). Choosing a tab builds its panel, remembers its dialog id
// in the song engine (so songs keep it) and resizes the container and the
// splitter row around it; choosing the tab already shown does nothing. The
// rhythm library's tab (407) shows the empty page until its panel comes.
// [ui]

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace ptx {

struct PanelTab {
    std::string_view name;
    std::int32_t dialogId;
};

inline constexpr std::int32_t kEmptyPageId = 224;
inline constexpr std::int32_t kOutputPanelId = 183;
inline constexpr std::int32_t kVelocityPanelId = 173;
inline constexpr std::int32_t kRhythmLibraryPageId = 407;

inline constexpr std::array<PanelTab, 7> kPanelTabs{{
    {"Output", 183},
    {"Main", 171},
    {"Rhythm Library", 407},
    {"Arpeggiation", 174},
    {"Velocity", 173},
    {"Voice control", 172},
    {"Chart settings", 182},
}};

// [any] The tab of a dialog id, or none (224 and unknown ids have no tab).
std::optional<int> tabOfDialog(std::int32_t dialogId) noexcept;
// [any] A tab by its name (exact) or its dialog id written as a number.
std::optional<int> tabNamed(std::string_view nameOrId) noexcept;
// [any] The template that shows for a dialog id: 407 and unknown ids show the empty page.
std::int32_t pageShownFor(std::int32_t dialogId) noexcept;

class TabsModel {
public:
    // `build(page)` replaces the shown panel with the template of `page`
    // (pageShownFor); `resized()` fits the container and the splitter row.
    struct Hooks {
        std::function<void(std::int32_t page)> build;
        std::function<void()> resized;
    };

    // `stored` is the song engine's dialog id (kept there, so songs save it).
    TabsModel(std::int32_t& stored, Hooks hooks);

    // The container is first shown: the stored page.
    void showStored();
    // The user chose a tab; false when it was already shown (nothing done).
    bool choose(int tab);

    // The dialog id shown (224 before any tab was chosen) and its tab.
    std::int32_t shownDialog() const noexcept { return shown_; }
    std::optional<int> currentTab() const noexcept { return tabOfDialog(shown_); }

private:
    void show(std::int32_t dialogId);

    std::int32_t& stored_;
    Hooks hooks_;
    std::int32_t shown_ = -1;
};

} // namespace ptx
