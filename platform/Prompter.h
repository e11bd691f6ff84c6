#pragma once
// Prompter: the message boxes of the program as an interface, so the song,
// chart and knob code can tell the user something (an unsupported song
// version, missing library patterns) without knowing whether an editor, a
// host window or a terminal is in front of it. The editor implements it with
// dialogs; headless tools print to stderr. Called on the UI thread only. [ui]

#include <string>
#include <string_view>
#include <vector>

namespace ptx {

class Prompter {
public:
    virtual ~Prompter() = default;
    // [ui] An error or notice the user acknowledges with OK.
    virtual void message(std::string_view text) = 0;
    // [ui] The warning dialog (no "don't show again" key behind it).
    virtual void warning(std::string_view text) = 0;
    // [ui] A Yes/No question; true = Yes.
    virtual bool ask(std::string_view text) = 0;
};

// For headless tools: prints each text as one line on stderr; every question
// is answered No, the answer that changes nothing.
class StderrPrompter final : public Prompter {
public:
    void message(std::string_view text) override; // [ui]
    void warning(std::string_view text) override; // [ui]
    bool ask(std::string_view text) override;     // [ui]
};

// For tests and scripted runs: records every text shown, in order, and
// answers questions from a list (No once the list is used up).
class ScriptedPrompter final : public Prompter {
public:
    enum class Kind { Message, Warning, Question };
    struct Shown {
        Kind kind;
        std::string text;
        bool operator==(const Shown&) const = default;
    };

    explicit ScriptedPrompter(std::vector<bool> answers = {}) : answers_(std::move(answers)) {}

    void message(std::string_view text) override { shown_.push_back({Kind::Message, std::string(text)}); }
    void warning(std::string_view text) override { shown_.push_back({Kind::Warning, std::string(text)}); }
    bool ask(std::string_view text) override
    {
        shown_.push_back({Kind::Question, std::string(text)});
        return next_ < answers_.size() ? answers_[next_++] : false;
    }

    const std::vector<Shown>& shown() const noexcept { return shown_; } // [ui]
    void clear() noexcept { shown_.clear(); }                          // [ui]

private:
    std::vector<bool> answers_;
    std::size_t next_ = 0;
    std::vector<Shown> shown_;
};

} // namespace ptx
