// The main window's break point files: its menu entries for them. What each
// does is the session's (session/ImportExport.h).

#include "ui/TForm1.h"

#include "core/document/BreakPoints.h"
#include "session/ImportExport.h"
#include "ui/TitlesDialog.h"

namespace qs::ui {

void TForm1::ExportCueClick() { qs::ExportCueClick(session_); }

void TForm1::ImportBreaksClick() { qs::ImportBreaksClick(session_); }

void TForm1::TitlesEntryClick()
{
    if (session_.refuseWhileBusy() || lastListed(session_.doc) < 0)
        return;
    titles_->load(session_.doc, session_.texts);
    titles_->show();
    titles_->raise();
    titles_->activateWindow();
}

} // namespace qs::ui
