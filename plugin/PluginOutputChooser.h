#pragma once
// PluginOutputChooser: the output panel's questions answered by one
// instance — its output list read anew from the host's ports and the
// installed instruments, the output in use, and choosing one (under the
// instance lock; the song's output block follows). [ui]

#include "plugin/outputs/OutputChooser.h"

namespace ptx {

class PtxPlugin;

class PluginOutputChooser final : public OutputChooser {
public:
    explicit PluginOutputChooser(PtxPlugin& plugin) noexcept : plugin_(plugin) {}

    std::vector<OutputEntry> outputEntries() override;
    OutputChoice currentOutput() const override;
    std::filesystem::path installedInstrument(std::string_view name) const override;
    void selectOutput(const OutputChoice& choice, const std::filesystem::path& instrumentFile) override;
    bool instrumentReady() const override;

private:
    PtxPlugin& plugin_;
};

} // namespace ptx
