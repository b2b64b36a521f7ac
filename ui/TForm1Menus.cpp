// The main window's menus: the entries, their keys (from the key map), and
// the entries whose state follows the document (Find Tracks, Track Files,
// Undo and Redo) or that open a window of their own (Help's shortcuts).

#include "ui/TForm1.h"

#include "core/document/BreakPoints.h"
#include "session/Undo.h"
#include "ui/KeyMap.h"
#include "ui/ShortcutsDialog.h"

#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>

namespace qs::ui {

void TForm1::buildMenus()
{
    // Each entry's keys are the key map's, found by the entry's name.
    const auto entry = [](QMenu* menu, const char* name, const char* caption) {
        QAction* a = menu->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromUtf8(name));
        a->setShortcuts(entryKeys(name));
        a->setShortcutContext(Qt::WindowShortcut);
        return a;
    };
    File1 = menuBar()->addMenu(QStringLiteral("&File"));
    File1->setObjectName(QStringLiteral("File1"));
    Open1 = entry(File1, "Open1", "&Open...");
    ReloadEntry = entry(File1, "ReloadEntry", "&Re-load");
    ChangeDirEntry = entry(File1, "ChangeDirEntry", "Change &Dir...");
    GenerateEntry = entry(File1, "GenerateEntry", "&Generate Files");
    File1->addSeparator();
    ImportBreaksEntry = entry(File1, "ImportBreaksEntry", "&Import Break Points...");
    ExportCueEntry = entry(File1, "ExportCueEntry", "&Export Cue Sheet...");
    File1->addSeparator();
    // Esc as "Stop Writing" has it: never on together, so never ambiguous.
    StopLoadingEntry = entry(File1, "StopLoadingEntry", "&Stop Loading");
    StopLoadingEntry->setEnabled(false);
    File1->addSeparator();
    Exit1 = entry(File1, "Exit1", "E&xit");
    Edit1 = menuBar()->addMenu(QStringLiteral("&Edit"));
    Edit1->setObjectName(QStringLiteral("Edit1"));
    UndoEntry = entry(Edit1, "UndoEntry", "Undo");
    RedoEntry = entry(Edit1, "RedoEntry", "Redo");
    UndoEntry->setEnabled(false);
    RedoEntry->setEnabled(false);
    Tracks1 = menuBar()->addMenu(QStringLiteral("&Tracks"));
    Tracks1->setObjectName(QStringLiteral("Tracks1"));
    FindTracksEntry = entry(Tracks1, "FindTracksEntry", "&Find Tracks...");
    TitlesEntry = entry(Tracks1, "TitlesEntry", "&Titles...");
    TrackFilesEntry = entry(Tracks1, "TrackFilesEntry", "Trac&k Files...");
    Tracks1->addSeparator();
    StopWritingEntry = entry(Tracks1, "StopWritingEntry", "&Stop Writing");
    StopWritingEntry->setEnabled(false);
    Help1 = menuBar()->addMenu(QStringLiteral("&Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
    ShortcutsEntry = entry(Help1, "ShortcutsEntry", "&Keyboard Shortcuts");
    AboutQuillstone1 = entry(Help1, "AboutQuillstone1", "&About Quillstone");

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    ee1 = PopupMenu1->addAction(QStringLiteral("Break/Unbreak"));
    ee1->setObjectName(QStringLiteral("ee1"));
}

void TForm1::updateRecordingEntries()
{
    const Document& doc = session_.doc;
    const bool loaded = !doc.sourcePath.empty() && doc.waveInfo.samplesPerSec > 0 && lastListed(doc) >= 0;
    FindTracksEntry->setEnabled(loaded);
    TrackFilesEntry->setEnabled(loaded);
}

void TForm1::refreshEditEntries()
{
    // Only where "Break" works: a recording listed, nothing loading or written.
    const bool editable = Button10->isEnabled();
    UndoEntry->setText(QString::fromStdString(undoText(session_)));
    RedoEntry->setText(QString::fromStdString(redoText(session_)));
    UndoEntry->setEnabled(editable && canUndo(session_));
    RedoEntry->setEnabled(editable && canRedo(session_));
}

void TForm1::showShortcuts()
{
    if (!shortcuts_)
        shortcuts_ = new ShortcutsDialog(this);
    // Where the user left it when it is still open; else fitted anew, as
    // the window may have moved to another screen since.
    if (!shortcuts_->isVisible()) {
        shortcuts_->fitOver(*this);
        shortcuts_->Table->setFocus(Qt::OtherFocusReason);
    }
    shortcuts_->show();
    shortcuts_->raise();
    shortcuts_->activateWindow();
}

} // namespace qs::ui
