#pragma once
// ParametersContainer: the parameter pane above the chart — a row of tabs
// over the panel shown. At first it shows the page the song engine holds
// (224, the empty page, for a fresh instance); choosing a tab builds that
// panel, remembers its dialog id in the song engine and asks the frame to
// fit the splitter row around it. A panel taller or wider than the pane
// scrolls. Knob changes and the touch view's lamps go to the panel shown.
// [ui]

#include "editor/qt/ParameterPanel.h"
#include "panels/TabsModel.h"

#include <QWidget>

#include <functional>

class QScrollArea;
class QTabBar;

namespace ptx::editor {

class ParametersContainer final : public QWidget {
public:
    // `stored` is the song engine's dialog id.
    ParametersContainer(KnobSet& knobs, std::int32_t& stored, PanelServices services, QWidget* parent = nullptr);

    // Shows the stored page (when the frame first shows the container, and
    // after a song brought another one).
    void showStored();
    // The user's choice of a tab, as a click on it does.
    bool chooseTab(int tab);

    void knobChanged(int knob);
    void touchView(int lamp, int b, int c);

    // The height the pane needs for the panel shown.
    int neededHeight() const;
    ParameterPanel* panel() noexcept { return panel_; }
    QTabBar* tabBar() noexcept { return tabs_; }
    TabsModel& model() noexcept { return model_; }
    // Runs after a panel was built: the frame fits the splitter row.
    std::function<void()> resized;

private:
    void build(std::int32_t page);
    void markTab();

    KnobSet& knobs_;
    PanelServices services_;
    QTabBar* tabs_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    ParameterPanel* panel_ = nullptr;
    TabsModel model_;
    bool marking_ = false;
};

} // namespace ptx::editor
