#pragma once
// ParameterPanel: one parameter panel as Qt widgets, built from its
// template by the generic PanelModel: line edits, sliders, combo boxes
// (editable ones for preset names), radio groups, check boxes, spin buttons
// that repeat every 40 ms while held, colour swatches, the "S" and delete
// buttons of each preset name, and on the "Velocity" panel the voice balance
// graph. The output panel (183) adds its output list, the instrument's
// program list, "File" button, "Edit" check box and area.
//
// Every event goes to the model; a Knob change (from the mailbox, or the
// panel's own reading) updates the controls the model names. Keys in an edit
// step its Knob (Enter, Page Up/Down, Home, End, the arrows, the keypad's
// + and -); Tab moves through the controls in the template's order; F1
// hands the panel's help context to the help opener. [ui]

#include "editor/model/OutputPanelModel.h"
#include "panels/PanelModel.h"

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

class QComboBox;
class QLineEdit;

namespace ptx {
class OutputChooser;
class PresetRegistryStore;
class VoiceBalanceGraph;
} // namespace ptx

namespace ptx::editor {

class Dialogs;
class VoiceBalanceGraphWidget;

struct PanelServices {
    Dialogs* dialogs = nullptr;               // the preset questions, the output messages; null: questions answer No
    PresetRegistryStore* presets = nullptr;   // the preset libraries; null: no lists
    OutputChooser* outputs = nullptr;         // the output panel's list; null: empty
    std::function<void(std::int32_t)> help;   // F1 with the panel's help context; empty: nothing
};

class ParameterPanel final : public QWidget {
public:
    ParameterPanel(const PanelTemplate& panel, KnobSet& knobs, PanelServices services, QWidget* parent = nullptr);
    ~ParameterPanel() override;

    // Knob `knob` changed (-1: all): its controls, the controls of the
    // Knobs it switches, every preset combo, and the graph when it shows it.
    void knobChanged(int knob);
    // A lamp of the touch view for the graph: a stroke (128..131, 133: b
    // velocity, c 1 for up) or a string note (132: b string, c velocity).
    void touchView(int lamp, int b, int c);

    std::int32_t dialogId() const noexcept { return model_.dialogId(); }
    QWidget* control(int id) const;
    PanelModel& model() noexcept { return model_; }
    VoiceBalanceGraph* graph() noexcept;
    OutputPanelModel* output() noexcept { return output_.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Bound {
        const PanelControl* control;
        QWidget* widget;
    };

    void build();
    QWidget* create(const PanelControl& c);
    QWidget* createCombo(const PanelControl& c);
    QWidget* createRadio(const PanelControl& c);
    QWidget* createButton(const PanelControl& c);
    QWidget* createSpin(const PanelControl& c);
    void buildOutputControls();
    void fillOutputList();
    void update(const Bound& bound);
    void updateCombo(const PanelControl& c, QComboBox* combo);
    void readEdit(const PanelControl& c, QLineEdit* edit, int step);
    void read(std::optional<int> knob);
    void stepPressedSpins();
    void presetButton(const PanelControl& c, bool save);
    void help();

    PanelModel model_;
    PanelServices services_;
    std::vector<Bound> bound_;
    std::map<int, QWidget*> byId_;
    std::unordered_map<const QObject*, const PanelControl*> controlOf_;
    std::unordered_map<int, std::vector<std::size_t>> boundOfKnob_; // knob -> indexes into bound_
    std::vector<std::size_t> textCombos_;
    std::map<const PanelControl*, std::vector<QWidget*>> radioButtons_;
    const PanelControl* radioHead_ = nullptr; // while building: the group the next radio buttons join
    std::set<const PanelControl*> pressedSpins_;
    QTimer spinTimer_;
    VoiceBalanceGraphWidget* graph_ = nullptr;
    std::unique_ptr<OutputPanelModel> output_;
    bool updating_ = false;
};

} // namespace ptx::editor
