// The main window's break point files: its menu entries for them, and the
// closes that must not or cannot wait for the save question. What each does
// is the session's (session/ImportExport.h).

#include "ui/TForm1.h"

#include "core/document/BreakPoints.h"
#include "session/ImportExport.h"
#include "ui/TitlesDialog.h"

#include <QMessageBox>
#include <QTimer>

namespace qs::ui {

void TForm1::ExportCueClick() { qs::ExportCueClick(session_); }

void TForm1::ImportBreaksClick() { qs::ImportBreaksClick(session_); }

void TForm1::TitlesEntryClick()
{
    if (session_.loading || session_.generating || lastListed(session_.doc) < 0)
        return;
    titles_->load(session_.doc, session_.texts);
    titles_->show();
    titles_->raise();
    titles_->activateWindow();
}

bool TForm1::askingToLeave() const
{
    const QMessageBox* box = qtDialogs_.openQuestion();
    return box != nullptr && box->objectName() == QLatin1String("SaveBox");
}

void TForm1::closeUnasked()
{
    leaveUnasked_ = true;
    const bool askingToStop = askingToStop_ && qtDialogs_.openQuestion() != nullptr;
    // Every question and dialog open ends unanswered, and none opens from now
    // on: a stop cannot wait for an answer, whichever question is open.
    const bool ended = qtDialogs_.endAll();
    // The stop-and-close question: the close that asked it goes on as a stop.
    if (askingToStop)
        return;
    // A question waits in a loop of its own, inside the handler that asked
    // it (a generation's "Replace them?" inside the generation): the close
    // comes once that handler has gone on and returned.
    if (ended) {
        QTimer::singleShot(0, this, [this] { close(); });
        return;
    }
    close();
}

} // namespace qs::ui
