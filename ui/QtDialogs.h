#pragma once
// The dialogs of the main window as real boxes and file dialogs: what the
// window's Surface gives the logic unless a test puts scripted ones in.
//
// A message box has no owner and no modality: the main window stays usable
// while it is open ("Stop", the grids), and the handler that shows it waits in
// a loop of its own until it is closed. A question belongs to the window (or
// to the dialog in front) and waits.

#include "session/Dialogs.h"

#include <QString>

#include <vector>

class QMessageBox;
class QWidget;

namespace qs::ui {

class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QWidget& window) : window_(window) {}

    void showMessage(std::string_view text, std::string_view title, MessageIcon icon) override;
    Choice ask(const Question& question) override;
    std::optional<std::string> chooseOpenFile(const FileRequest& request) override;
    std::optional<ChosenFile> chooseSaveFile(const FileRequest& request) override;
    std::optional<std::string> chooseFolderName(const std::string& inFolder) override;

    // The message boxes open now, innermost last.
    const std::vector<QMessageBox*>& openBoxes() const { return openBoxes_; }
    // The question open now, or null; its name is the question's boxName.
    QMessageBox* openQuestion() const { return question_; }

    // The program is stopping (a stop signal): every modal question and
    // dialog open now ends unanswered, as its escape answer or a cancel, and
    // from now on every box, question and dialog answers so at once without
    // showing. The one way every modal ends on a stop. True when something
    // was open.
    bool endAll();

private:
    QWidget& window_;
    bool ending_ = false;
    std::vector<QMessageBox*> openBoxes_;
    QMessageBox* question_ = nullptr;
};

} // namespace qs::ui
