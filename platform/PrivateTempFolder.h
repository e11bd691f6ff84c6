#pragma once
// The process's private temporary folder: the files the program hands to
// other programs by drag and drop ("VmPtxDnD.mid", "PXCWTemp.mid") keep
// their names, so they live in a folder of this process alone, made with
// mkdtemp (mode 0700) under $TMPDIR or /tmp on first use. The folder and
// its files are removed when the process ends. [any]

#include <filesystem>

namespace ptx {

// [any] Throws std::runtime_error when the folder cannot be made.
std::filesystem::path privateTempFolder();

} // namespace ptx
