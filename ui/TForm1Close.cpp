// The main window's close protocol: the close box (and Exit) asks before
// break points not saved are lost, cancels a load, asks before stopping
// track files being written; a stop signal closes without asking.

#include "ui/TForm1.h"

#include "session/GenerateFiles.h"
#include "session/ImportExport.h"
#include "ui/FindTracksDialog.h"
#include "ui/ShortcutsDialog.h"
#include "ui/TForm3.h"
#include "ui/TForm5.h"
#include "ui/TitlesDialog.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QTimer>

namespace qs::ui {

void TForm1::closeEvent(QCloseEvent* e)
{
    // A load or a generation runs as a job: the close cancels it, and the
    // window closes when its end has arrived (guarded, after that event).
    // A load is cancelled at once, unasked: the recording before it stays.
    // Track files being written are the user's work: asked first, and a stop
    // keeps the whole ones.
    if (session_.refuseWhileBusy()) {
        e->ignore();
        // A stop signal cannot wait for an answer: it stops at once.
        if (session_.generating && !closeRequested_ && !leaveUnasked_) {
            if (askingToStop_)
                return;
            askingToStop_ = true;
            const Choice answer = ask(stopAndCloseQuestion(session_.writingFolder));
            // Every question of the close comes before the stop: Cancel in
            // "Save break points?" leaves the tracks being written.
            bool mayLeave = answer == Choice::Yes;
            if (mayLeave && !leaveUnasked_)
                guarded([this, &mayLeave] { mayLeave = mayLeaveRecording(session_); });
            askingToStop_ = false;
            // The generation may have ended while the questions were open;
            // the answers still stand for the close. A stop signal that came
            // meanwhile ended the question: it stops.
            if (!mayLeave && !leaveUnasked_)
                return;
            leaveAgreed_ = true;
            if (!session_.generating) {
                close();
                return;
            }
        }
        closeRequested_ = true;
        stopForClose(session_);
        return;
    }
    // Asked first, and the close waits for the answer: Cancel leaves the
    // window as it was. A close arriving while the question is open (a
    // second click on the close box) is the same close, already asked.
    if (askingToLeave()) {
        e->ignore();
        return;
    }
    // Not closing while asked: a handler ending meanwhile must not close
    // the window behind the question's back.
    closeRequested_ = false;
    // A question that failed keeps the window: nothing is lost unasked.
    bool mayLeave = false;
    guarded([this, &mayLeave] { mayLeave = leaveUnasked_ || leaveAgreed_ || mayLeaveRecording(session_); });
    if (!mayLeave) {
        e->ignore();
        return;
    }
    closeRequested_ = true;
    guarded([this] { controller_.closeForExit(); });
    Timer1.stop();
    form3_->hide();
    form5_->hide();
    findTracks_->shutDown();
    titles_->reject();
    if (shortcuts_)
        shortcuts_->hide();
    // Boxes still open would keep the program running without its window;
    // the handlers waiting on them resume and find the playback closed.
    for (QMessageBox* box : qtDialogs_.openBoxes())
        box->done(QMessageBox::Ok);
    e->accept();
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
