/*
 * Writes each prompt as one prefixed line on stderr; every question is logged and answered false.
 */
#include "platform/Prompter.h"

#include <cstdio>

namespace ptx {
namespace {

void printLine(const char* prefix, std::string_view text)
{
    // The %.*s precision prints the view's bytes without needing a terminating null.
    std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
}

} // namespace

void StderrPrompter::message(std::string_view text) { printLine("", text); }

void StderrPrompter::warning(std::string_view text) { printLine("warning: ", text); }

bool StderrPrompter::ask(std::string_view text)
{
    printLine("question (answered No): ", text);
    return false;
}

} // namespace ptx
