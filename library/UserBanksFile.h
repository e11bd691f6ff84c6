#pragma once
// Making the user's bank library on first use: a copy of the shipped
// template, written under a temporary name, flushed, and then renamed into
// place without replacing anything. A half-written copy is therefore never
// seen under the real name, and a file another process made meanwhile —
// or any existing file, however small — is kept. [ui]

#include <filesystem>

namespace ptx {

// Returns true when `target` was made from `templateFile`, false when it
// already existed. Throws LibraryError when the template is missing or the
// copy fails (nothing is left behind then). [ui]
bool createUserFileFromTemplate(const std::filesystem::path& templateFile, const std::filesystem::path& target);

} // namespace ptx
