#pragma once
// OutputChooser: what the output panel asks of the instance it belongs to —
// the output list as it is now, the output in use, where an installed
// instrument lives, and choosing an output. The plug-in answers for its
// instance; tests and pictures answer with lists of their own. [ui]

#include "plugin/outputs/OutputList.h"
#include "plugin/outputs/OutputSelection.h"

#include <filesystem>
#include <string_view>
#include <vector>

namespace ptx {

class OutputChooser {
public:
    virtual ~OutputChooser() = default;
    // The output list read anew (JACK ports come and go).
    virtual std::vector<OutputEntry> outputEntries() = 0;
    // The output in use.
    virtual OutputChoice currentOutput() const = 0;
    // The library of an installed instrument (its name without regard to
    // case); empty when it is not installed.
    virtual std::filesystem::path installedInstrument(std::string_view name) const = 0;
    // Makes `choice` the output; an instrument loads from `instrumentFile`
    // (empty: none could be found, the output then has no instrument).
    virtual void selectOutput(const OutputChoice& choice, const std::filesystem::path& instrumentFile) = 0;
    // Whether a hosted instrument is loaded and ready.
    virtual bool instrumentReady() const = 0;
};

} // namespace ptx
