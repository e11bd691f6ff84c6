/*
 * Implements the editor's dialog interface for tests by queuing each request instead of showing
 * it. Each override calls push, which appends an Open holding the kind and text and returns a
 * reference to it. The override then fills in that request's own fields and stores its callback. A
 * test pops the oldest request with take and calls the stored callback itself, which plays the
 * part of the user's reply. RecordingLauncher likewise records every target it is asked to open.
 */
#pragma once
// Dialogs for tests: every dialog is recorded and left open; the test
// answers it later through its continuation, as a user would after the
// command returned.

#include "editor/model/Dialogs.h"

#include <deque>
#include <string>

namespace ptx::test {

class ScriptedDialogs final : public editor::Dialogs {
public:
    struct Open {
        std::string kind; // "message", "ask", "warning", "file", "about"
        std::string text;
        bool checkBox = false;
        editor::FileRequest file;
        // Set by both ask and warning: the callback that receives the user's yes/no or the
        // warning's checkbox state when the test closes it.
        std::function<void(bool)> answer;
        std::function<void(std::optional<std::filesystem::path>)> chosen;
        editor::DialogForm form;
        std::function<editor::FormCheck(const editor::DialogForm&)> check;
        std::function<void(std::optional<editor::DialogForm>)> closed;
    };

    void message(const std::string& text) override { push("message", text); }
    void ask(const std::string& text, std::function<void(bool)> answered) override
    {
        push("ask", text).answer = std::move(answered);
    }
    void warning(const std::string& text, bool withCheckBox, std::function<void(bool)> closed) override
    {
        Open& o = push("warning", text);
        o.checkBox = withCheckBox;
        o.answer = std::move(closed);
    }
    void chooseFile(const editor::FileRequest& request,
                    std::function<void(std::optional<std::filesystem::path>)> chosen) override
    {
        Open& o = push("file", request.title);
        o.file = request;
        o.chosen = std::move(chosen);
    }
    void about(const std::string& text) override { push("about", text); }
    void form(const editor::DialogForm& form, std::function<editor::FormCheck(const editor::DialogForm&)> check,
              std::function<void(std::optional<editor::DialogForm>)> closed) override
    {
        Open& o = push("form", form.title);
        o.form = form;
        o.check = std::move(check);
        o.closed = std::move(closed);
    }

    // The returned reference stays valid across later push_back calls, because std::deque keeps
    // element references intact when appending at the end.
    Open& push(const char* kind, const std::string& text)
    {
        Open o;
        o.kind = kind;
        o.text = text;
        open.push_back(std::move(o));
        return open.back();
    }

    // Oldest request first. The queue must not be empty, since front() is not checked.
    Open take()
    {
        Open o = std::move(open.front());
        open.pop_front();
        return o;
    }

    // Requests in the order they were made; only take removes them.
    std::deque<Open> open;
};

class RecordingLauncher final : public editor::Launcher {
public:
    // Reports success for every target, so the caller always takes its launched path.
    bool open(const std::string& target) override
    {
        opened.push_back(target);
        return true;
    }
    std::vector<std::string> opened;
};

} // namespace ptx::test
