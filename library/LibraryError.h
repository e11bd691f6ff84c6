#pragma once
// LibraryError: every failure of the rhythm library databases (opening, a
// wrong schema, a statement the engine refuses, an exhausted identifier
// range). The message is the engine's own text where there is one, prefixed
// by what we were doing, so the UI can show it as it stands. [any]

#include <stdexcept>

namespace ptx {

class LibraryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace ptx
