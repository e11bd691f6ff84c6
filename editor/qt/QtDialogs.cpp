#include "editor/qt/QtDialogs.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QMessageBox>

namespace ptx::editor {

namespace {

const QString kCaption = QStringLiteral("Plektora");

QMessageBox* box(QWidget* parent, QMessageBox::Icon icon, const std::string& text, QMessageBox::StandardButtons buttons)
{
    auto* b = new QMessageBox(icon, kCaption, QString::fromStdString(text), buttons, parent);
    b->setAttribute(Qt::WA_DeleteOnClose);
    b->setObjectName(QStringLiteral("PlektoraDialog"));
    return b;
}

} // namespace

void QtDialogs::message(const std::string& text) { box(parent_, QMessageBox::Information, text, QMessageBox::Ok)->open(); }

void QtDialogs::ask(const std::string& text, std::function<void(bool)> answered)
{
    QMessageBox* b = box(parent_, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No);
    b->setDefaultButton(QMessageBox::No);
    QObject::connect(b, &QMessageBox::finished, b, [b, answered = std::move(answered)](int) {
        answered(b->clickedButton() == b->button(QMessageBox::Yes));
    });
    b->open();
}

void QtDialogs::warning(const std::string& text, bool withCheckBox, std::function<void(bool)> closed)
{
    QMessageBox* b = box(parent_, QMessageBox::Warning, text, QMessageBox::Ok);
    if (withCheckBox)
        b->setCheckBox(new QCheckBox(QStringLiteral("Don't show this message again")));
    QObject::connect(b, &QMessageBox::finished, b, [b, closed = std::move(closed)](int) {
        closed(b->checkBox() != nullptr && b->checkBox()->isChecked());
    });
    b->open();
}

void QtDialogs::chooseFile(const FileRequest& request, std::function<void(std::optional<std::filesystem::path>)> chosen)
{
    auto* dialog = new QFileDialog(parent_, QString::fromStdString(request.title));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("PlektoraFileDialog"));
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setAcceptMode(request.mode == FileRequest::Mode::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(request.mode == FileRequest::Mode::Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog->setNameFilters({QString::fromStdString(request.filter), QStringLiteral("All Files (*)")});
    dialog->setDefaultSuffix(QString::fromStdString(request.suffix));
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, chosen = std::move(chosen)](int result) {
        const QStringList files = dialog->selectedFiles();
        if (result == QDialog::Accepted && !files.isEmpty())
            chosen(std::filesystem::path(files.front().toStdString()));
        else
            chosen(std::nullopt);
    });
    dialog->open();
}

void QtDialogs::about(const std::string& text)
{
    QMessageBox* b = box(parent_, QMessageBox::NoIcon, text, QMessageBox::Ok);
    b->setWindowTitle(QStringLiteral("About Plektora"));
    b->open();
}

} // namespace ptx::editor
