#pragma once
// The editor's dialogs with Qt: message boxes, questions, the warning
// dialog and file choosers, each shown with open() (window-modal, no nested
// event loop) and answered through its continuation. Qt's own dialogs,
// never the desktop's native ones (a GTK dialog inside a Qt plug-in inside
// a GTK host is asking for trouble). [ui]

#include "editor/model/Dialogs.h"

#include <QPointer>
#include <QWidget>

namespace ptx::editor {

class QtDialogs final : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent) : parent_(parent) {}
    void message(const std::string& text) override;
    void ask(const std::string& text, std::function<void(bool)> answered) override;
    void warning(const std::string& text, bool withCheckBox, std::function<void(bool)> closed) override;
    void chooseFile(const FileRequest& request, std::function<void(std::optional<std::filesystem::path>)> chosen) override;
    void about(const std::string& text) override;
    void form(const DialogForm& form, std::function<FormCheck(const DialogForm&)> check,
              std::function<void(std::optional<DialogForm>)> closed) override;

private:
    QPointer<QWidget> parent_;
};

} // namespace ptx::editor
