/*
 * Implements the dialogs the logic asks for with real Qt message boxes, questions and file dialogs
 * over the main window. A message is shown without modality, held above the main window, and the
 * caller waits in a local event loop until it finishes; each waiting box is listed in openBoxes_
 * for endAll. A question runs modally with exec, is kept in question_ while it waits, and the
 * outer question is restored afterwards, so questions can nest. Once endAll has set ending_, every
 * method returns at once with the question's escape answer or nullopt. Paths cross as raw
 * file-system bytes, decoded for the dialogs and encoded back on return.
 */
#include "ui/QtDialogs.h"

#include "core/text/Paths.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>

#include <algorithm>

namespace qs::ui {

namespace {

// Uses the view's data and size, so the text need not end in a null.
QString qstr(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
// Paths as the file system holds them, in its own encoding.
QString pathText(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
// The inverse of pathText: the chosen name goes back to the byte form the file system uses.
std::string pathBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

// For example, caption "Text" and patterns "*.txt" give "Text (*.txt)", the name-filter form Qt
// reads its patterns from.
QString filterText(const FileFilter& f) { return qstr(f.caption + " (" + f.patterns + ")"); }

// Kept in request order, so an index into this list is also an index into request.filters;
// chooseSaveFile depends on that.
QStringList filterTexts(const FileRequest& request)
{
    QStringList filters;
    for (const FileFilter& f : request.filters)
        filters << filterText(f);
    return filters;
}

QMessageBox::StandardButton standardButton(Choice c)
{
    switch (c) {
    case Choice::Yes: return QMessageBox::Yes;
    case Choice::No: return QMessageBox::No;
    // Any choice other than Yes or No, Cancel included, gets the standard Cancel button.
    default: return QMessageBox::Cancel;
    }
}

// The window in front (a dialog the question comes from), else the main window.
QWidget* questionParent(QWidget& window)
{
    QWidget* active = QApplication::activeWindow();
    // A hidden active window is passed over, so the box never gets an invisible parent.
    return active != nullptr && active->isVisible() ? active : &window;
}

} // namespace

bool QtDialogs::endAll()
{
    // Set first, so that any dialog asked for from now on, including while the boxes below finish,
    // answers at once.
    ending_ = true;
    bool ended = false;
    for (QMessageBox* box : openBoxes_) {
        // done emits finished, which asks the box's waiting loop in showMessage to quit; that
        // frame erases the entry later, so the vector is not changed during this loop.
        box->done(QMessageBox::Ok);
        ended = true;
    }
    // Innermost first: a question asked from a dialog sits above it. A modal
    // that is no dialog cannot be ended here; it is left to the close.
    QDialog* last = nullptr;
    // qobject_cast yields null when there is no modal widget or it is not a QDialog, which ends
    // the loop.
    while (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        if (modal == last)
            break; // it would not go: no endless loop over it
        last = modal;
        modal->reject();
        // Hidden as well, so the next activeModalWidget call moves on to the modal below.
        if (modal->isVisible())
            modal->hide();
        ended = true;
    }
    return ended;
}

void QtDialogs::showMessage(std::string_view text, std::string_view title, MessageIcon icon)
{
    if (ending_)
        return;
    const QMessageBox::Icon shown = icon == MessageIcon::Warning       ? QMessageBox::Warning
                                    : icon == MessageIcon::Information ? QMessageBox::Information
                                                                       : QMessageBox::NoIcon;
    // Kept above the main window so that a click there does not bury it.
    QMessageBox box(shown, qstr(title), qstr(text), QMessageBox::Ok);
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setWindowModality(Qt::NonModal);
    // Creates the native window, so box.windowHandle() is not null for the transient parent set
    // below.
    box.winId();
    if (QWindow* main = window_.windowHandle())
        box.windowHandle()->setTransientParent(main);
    // The caller waits here, while the main window keeps taking events because the box is not
    // modal.
    QEventLoop waiting;
    QObject::connect(&box, &QDialog::finished, &waiting, &QEventLoop::quit);
    // Listed before showing, so that endAll can reach the box while its loop runs.
    openBoxes_.push_back(&box);
    box.show();
    // Without a visible box no finished signal would come, and exec would wait for ever.
    if (box.isVisible())
        waiting.exec();
    openBoxes_.erase(std::find(openBoxes_.begin(), openBoxes_.end(), &box));
}

Choice QtDialogs::ask(const Question& question)
{
    if (ending_)
        return question.escapeAnswer;
    QMessageBox box(QMessageBox::Question, qstr(question.title), qstr(question.text), QMessageBox::NoButton,
                    questionParent(window_));
    if (!question.boxName.empty())
        box.setObjectName(qstr(question.boxName));
    std::vector<std::pair<QAbstractButton*, Choice>> buttons;
    for (const Answer& a : question.answers) {
        QAbstractButton* b = nullptr;
        if (a.caption.empty())
            b = box.addButton(standardButton(a.choice));
        else
            b = box.addButton(qstr(a.caption),
                              a.choice == Choice::Discard ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole);
        // The pairs map each button back to its choice, since the roles do not tell the choices
        // apart.
        buttons.emplace_back(b, a.choice);
    }
    for (const auto& [button, choice] : buttons) {
        // When several answers share a choice, the last of them becomes the default or escape
        // button.
        if (choice == question.defaultAnswer)
            box.setDefaultButton(static_cast<QPushButton*>(button));
        if (choice == question.escapeAnswer)
            box.setEscapeButton(button);
    }
    // Saved and restored around exec, so that openQuestion names the innermost question while
    // questions nest.
    QMessageBox* outer = question_;
    question_ = &box;
    box.exec();
    question_ = outer;
    for (const auto& [button, choice] : buttons)
        if (box.clickedButton() == button)
            return choice;
    // When no listed button is reported as clicked, the question counts as unanswered.
    return question.escapeAnswer;
}

std::optional<std::string> QtDialogs::chooseOpenFile(const FileRequest& request)
{
    if (ending_)
        return std::nullopt;
    QFileDialog dialog(&window_, qstr(request.title), pathText(request.folder), filterTexts(request).join(";;"));
    if (!request.dialogName.empty())
        dialog.setObjectName(qstr(request.dialogName));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Only the first filter's suffix is used here.
    if (!request.filters.empty() && !request.filters.front().suffix.empty())
        dialog.setDefaultSuffix(qstr(request.filters.front().suffix));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return pathBytes(dialog.selectedFiles().constFirst());
}

std::optional<ChosenFile> QtDialogs::chooseSaveFile(const FileRequest& request)
{
    if (ending_)
        return std::nullopt;
    QFileDialog dialog(&window_, qstr(request.title));
    if (!request.dialogName.empty())
        dialog.setObjectName(qstr(request.dialogName));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = filterTexts(request);
    dialog.setNameFilters(filters);
    const auto suffixOf = [&request, &filters](const QString& filter) {
        // indexOf gives -1 for an unknown filter, and max turns that into 0; with filters "Text
        // (*.txt)" and "All (*)", choosing "All (*)" gives 1.
        const auto at = static_cast<size_t>(std::max<qsizetype>(filters.indexOf(filter), 0));
        // The bounds check covers a request with no filters, which gives an empty suffix.
        return at < request.filters.size() ? qstr(request.filters[at].suffix) : QString();
    };
    if (!filters.isEmpty())
        dialog.setDefaultSuffix(suffixOf(filters.constFirst()));
    // The dialog gives a typed name the chosen filter's extension; a name
    // without one gets it here.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, suffixOf](const QString& filter) { dialog.setDefaultSuffix(suffixOf(filter)); });
    dialog.setDirectory(pathText(request.folder));
    // Only the file-name part of the suggestion is preselected; the folder comes from
    // request.folder.
    dialog.selectFile(pathText(fileNameOf(request.suggested)));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // The chosen filter's index into request.filters, or 0 when it is not found.
    const auto filter = static_cast<size_t>(std::max<qsizetype>(filters.indexOf(dialog.selectedNameFilter()), 0));
    return ChosenFile{pathBytes(dialog.selectedFiles().constFirst()), filter};
}

std::optional<std::string> QtDialogs::chooseFolderName(const std::string& inFolder)
{
    if (ending_)
        return std::nullopt;
    bool ok = false;
    const QString name = QInputDialog::getText(questionParent(window_), QStringLiteral("New Folder"),
                                               QStringLiteral("Name of the new folder in %1:").arg(pathText(inFolder)),
                                               QLineEdit::Normal, QString(), &ok);
    // ok is false on cancel; an accepted empty name comes back as an empty string.
    return ok ? std::optional<std::string>(pathBytes(name)) : std::nullopt;
}

} // namespace qs::ui
