/*
 * Puts the editor's dialogs on screen as Qt widgets and hands each answer to the continuation the
 * caller passed in. Every box and dialog is created on the heap, deleted when it closes and shown
 * with open(), so each method returns at once and the answer arrives later through a finished
 * signal. The form dialog keeps a shared copy of the form and a map of its controls, so typed
 * values, the check on OK and the final result all work on the same state.
 */
#include "editor/qt/QtDialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QMessageBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <map>
#include <memory>

namespace ptx::editor {

namespace {

const QString kCaption = QStringLiteral("Plektora");

// Builds every message box the same way. It is deleted when it closes, so the caller only opens it
// and never frees it.
QMessageBox* box(QWidget* parent, QMessageBox::Icon icon, const std::string& text, QMessageBox::StandardButtons buttons)
{
    auto* b = new QMessageBox(icon, kCaption, QString::fromStdString(text), buttons, parent);
    b->setAttribute(Qt::WA_DeleteOnClose);
    b->setObjectName(QStringLiteral("PlektoraDialog"));
    return b;
}

} // namespace

void QtDialogs::message(const std::string& text) { box(parent_, QMessageBox::Information, text, QMessageBox::Ok)->open(); }

// The default button is No, so Enter alone never confirms. `answered` gets true only when Yes was
// the button clicked, and any other way of closing reports false.
void QtDialogs::ask(const std::string& text, std::function<void(bool)> answered)
{
    QMessageBox* b = box(parent_, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No);
    b->setDefaultButton(QMessageBox::No);
    // The box is the connection's context, so the lambda and its moved-in continuation are
    // released together with the box.
    QObject::connect(b, &QMessageBox::finished, b, [b, answered = std::move(answered)](int) {
        answered(b->clickedButton() == b->button(QMessageBox::Yes));
    });
    b->open();
}

// `closed` reports true only when the check box was added and left ticked, so without
// `withCheckBox` it is always false.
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

// Save mode accepts a name that does not exist yet, while open mode demands an existing file. The
// default suffix is added to a typed name that has none, and the catch-all filter is always
// offered after the request's own.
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
        // Cancel, or an accept with nothing selected, both reach `chosen` as nullopt.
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

namespace {

// One control of a form and how to read and set it.
struct FormControl {
    // Gets the keyboard when the check on OK rejects this field.
    QWidget* focus = nullptr;
    std::function<int()> read;
    std::function<void(int)> show;
};

// Adds one row to `layout` for the field and returns the closures that read and show its value as
// an int.
FormControl makeControl(const FormField& f, QDialog* dialog, QFormLayout* layout)
{
    FormControl c;
    const QString label = QString::fromStdString(f.label);
    switch (f.kind) {
    case FormField::Kind::Integer: {
        // Wider than the field's range: what lies outside is refused with a
        // message on OK, as the dialog's own check does, not silently clamped.
        auto* spin = new QSpinBox(dialog);
        spin->setRange(-99999, 99999);
        spin->setValue(f.value);
        spin->setObjectName(QStringLiteral("Control%1").arg(f.control));
        layout->addRow(label, spin);
        c.focus = spin;
        c.read = [spin] { return spin->value(); };
        // Signals are blocked while showing, so a value pushed in from the form does not re-enter
        // the valueChanged handler and loop back through fieldEdited.
        c.show = [spin](int v) {
            const QSignalBlocker quiet(spin);
            spin->setValue(v);
        };
        break;
    }
    case FormField::Kind::Check: {
        auto* box = new QCheckBox(label, dialog);
        box->setChecked(f.value != 0);
        box->setObjectName(QStringLiteral("Control%1").arg(f.control));
        layout->addRow(box);
        c.focus = box;
        c.read = [box] { return box->isChecked() ? 1 : 0; };
        c.show = [box](int v) { box->setChecked(v != 0); };
        break;
    }
    case FormField::Kind::Choice: {
        auto* group = new QGroupBox(label, dialog);
        auto* column = new QVBoxLayout(group);
        auto* buttons = new QButtonGroup(group);
        for (std::size_t i = 0; i < f.choices.size(); ++i) {
            auto* radio = new QRadioButton(QString::fromStdString(f.choices[i]), group);
            radio->setChecked(int(i) == f.value);
            buttons->addButton(radio, int(i));
            column->addWidget(radio);
        }
        group->setObjectName(QStringLiteral("Control%1").arg(f.control));
        layout->addRow(group);
        c.focus = group;
        // With no radio button checked, checkedId is -1, which reads as choice 0.
        c.read = [buttons] { return std::max(0, buttons->checkedId()); };
        c.show = [buttons](int v) {
            // An index with no button behind it leaves the selection as it was.
            if (QAbstractButton* b = buttons->button(v))
                b->setChecked(true);
        };
        break;
    }
    }
    return c;
}

} // namespace

// On OK the values are read into the shared state and checked. A failed check shows its message,
// focuses the named control and keeps the dialog open, while `closed` gets the state on accept and
// nullopt on cancel.
void QtDialogs::form(const DialogForm& form, std::function<FormCheck(const DialogForm&)> check,
                     std::function<void(std::optional<DialogForm>)> closed)
{
    auto* dialog = new QDialog(parent_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("Form%1").arg(form.id));
    dialog->setWindowTitle(QString::fromStdString(form.title));
    auto* column = new QVBoxLayout(dialog);
    auto* fields = new QFormLayout;
    column->addLayout(fields);
    // These are shared pointers because the signal lambdas outlive this call and must see the same
    // state and controls.
    auto state = std::make_shared<DialogForm>(form);
    auto controls = std::make_shared<std::map<int, FormControl>>();
    for (const FormField& f : form.fields)
        (*controls)[f.control] = makeControl(f, dialog, fields);
    // A typed value goes through the form, which may change others.
    for (const FormField& f : form.fields)
        if (auto* spin = qobject_cast<QSpinBox*>((*controls)[f.control].focus))
            QObject::connect(spin, &QSpinBox::valueChanged, dialog, [state, controls, control = f.control](int v) {
                // Only spin boxes feed edits through fieldEdited as they change. The other fields
                // are redisplayed from the form afterwards, while the edited one is skipped so the
                // number being typed is not overwritten.
                fieldEdited(*state, control, v);
                for (const FormField& other : state->fields)
                    if (other.control != control)
                        (*controls)[other.control].show(other.value);
            });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    column->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [this, dialog, state, controls, check] {
        // Every control is read again here, so check boxes and radio groups, which have no live
        // connection, still reach the state before the check.
        for (FormField& f : state->fields)
            f.value = (*controls)[f.control].read();
        const FormCheck verdict = check ? check(*state) : FormCheck{};
        if (!verdict.ok) {
            message(verdict.message);
            if (QWidget* w = (*controls)[verdict.control].focus)
                w->setFocus();
            return; // the dialog stays open
        }
        dialog->accept();
    });
    QObject::connect(dialog, &QDialog::finished, dialog, [state, closed = std::move(closed)](int result) {
        closed(result == QDialog::Accepted ? std::optional<DialogForm>(*state) : std::nullopt);
    });
    if (form.at) {
        // The size is settled first, so the move places a dialog that already has its final size.
        dialog->adjustSize();
        dialog->move(form.at->x, form.at->y);
    }
    dialog->open();
}

} // namespace ptx::editor
