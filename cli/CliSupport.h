#pragma once
// Shared pieces of the command-line front end: the bad-input error that ends
// in exit code 2, and small output helpers.

#include "platform/HexText.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace ptx::cli {

// Thrown by a subcommand for input it cannot use; main() prints the message
// on one line of stderr and exits with 2.
class BadInput : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

constexpr int kExitOk = 0;
constexpr int kExitBadInput = 2;

using ptx::toHex; // lower-case, no separators

} // namespace ptx::cli
