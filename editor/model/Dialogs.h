#pragma once
// Dialogs: the editor's message boxes, questions, warnings and file choosers
// as an interface whose answers come through a continuation. A dialog never
// runs a nested event loop: the call returns at once and the continuation
// runs when the user answers (a nested loop inside the host's idle call
// freezes a host that idles from its GUI thread). The Qt layer shows real
// dialogs; tests answer from a script. [ui]

#include "editor/model/ChartDialogs.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace ptx::editor {

struct FileRequest {
    enum class Mode { Open, Save };
    Mode mode = Mode::Open;
    std::string title;
    std::string filter;  // "Chord Chart (*.cht)"; "All Files (*)" is always offered too
    std::string suffix;  // the default extension, without the dot
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // An error or notice acknowledged with OK.
    virtual void message(const std::string& text) = 0;
    // A Yes/No question (caption "Plektora").
    virtual void ask(const std::string& text, std::function<void(bool yes)> answered) = 0;
    // The warning dialog; the "Don't show this message again" box only with
    // `withCheckBox`. `closed` gets whether the box was checked.
    virtual void warning(const std::string& text, bool withCheckBox, std::function<void(bool dontShowAgain)> closed) = 0;
    // A file; nullopt when the chooser was cancelled.
    virtual void chooseFile(const FileRequest& request,
                            std::function<void(std::optional<std::filesystem::path>)> chosen) = 0;
    // The about box.
    virtual void about(const std::string& text) = 0;
    // A form of numbers, check boxes and choices (the chart's dialogs),
    // with its top left corner at `form.at` on the screen when it has one.
    // OK closes it only when `check` accepts the values; otherwise its
    // message is shown and the dialog stays open. Every value typed goes
    // through fieldEdited (the Meter dialog copies beats into division).
    // `closed` gets the accepted form, or nullopt when cancelled.
    virtual void form(const DialogForm& form, std::function<FormCheck(const DialogForm&)> check,
                      std::function<void(std::optional<DialogForm>)> closed)
    {
        (void)form;
        (void)check;
        closed(std::nullopt); // a front end without forms cancels them
    }
};

// Opens a folder, file or address with the desktop's handler. [ui]
class Launcher {
public:
    virtual ~Launcher() = default;
    virtual bool open(const std::string& target) = 0;
};

// xdg-open through posix_spawnp (no shell); the child is reaped by a
// detached waiter so no zombie stays. False when it could not be started.
class XdgLauncher final : public Launcher {
public:
    bool open(const std::string& target) override;
};

} // namespace ptx::editor
