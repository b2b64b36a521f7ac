// The main window's bindings: each control's event to its handler, every
// handler run guarded; the menu entries that follow a button's state; and
// the window's event filter, which routes the keys its controls take.

#include "ui/TForm1.h"

#include "session/BreakControls.h"
#include "session/GenerateFiles.h"
#include "session/ImportExport.h"
#include "session/OpenReload.h"
#include "session/SecondSelection.h"
#include "ui/AnalysisService.h"
#include "ui/FindTracksDialog.h"
#include "ui/StringGridView.h"
#include "ui/TrackFilesDialog.h"

#include <QKeyEvent>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>

namespace qs::ui {

void TForm1::bindHandlers()
{
    bindButtons();
    bindMenus();
    bindMirrors();
}

void TForm1::bindButtons()
{
    auto bind = [this](QPushButton* b, std::function<void()> handler) {
        connect(b, &QPushButton::clicked, this, [this, handler] { guarded(handler); });
    };
    Session& s = session_;
    bind(Button1, [this] { controller_.Button1Click(); });
    bind(Button2, [this] { controller_.Button2Click(); });
    // Generate Files runs as a job: Esc and Tracks > "Stop Writing" reach
    // the session while it writes.
    bind(Button3, [this, &s] {
        Button3Click(s, generationOptions(s), [this] { showJobStops(); });
        showJobStops();
    });
    // The file may have changed since the finder read it: its reading goes
    // first, whatever the Re-load then finds.
    bind(Button4, [this, &s] {
        if (s.refuseWhileBusy())
            return;
        findTracks_->recordingChanged();
        analysis_->drop();
        Button4Click(s, [this] { showJobStops(); });
        showJobStops();
    });
    bind(Button5, [&s] { Button5Click(s); });
    bind(Button6, [this] { controller_.Button6Click(); });
    bind(Button7, [&s] { Button7Click(s); });
    bind(Button8, [&s] { Button8Click(s); });
    bind(Button9, [this] { Button9Click(); });
    bind(Button10, [&s] { Button10Click(s); });

    // What the user does to the sliders and the grid; the logic's own
    // settings of them run nothing (the signals are blocked then).
    connect(TrackBar1, &QSlider::valueChanged, this, [this, &s] { guarded([&s] { TrackBar1Change(s); }); });
    connect(TrackBar2, &QSlider::valueChanged, this, [this, &s] { guarded([&s] { TrackBar2Change(s); }); });
    connect(StringGrid1, &StringGridView::userSelected, this, [this, &s] { guarded([&s] { StringGrid1Click(s); }); });
    connect(StringGrid1, &StringGridView::userDoubleClicked, this,
            [this] { guarded([this] { controller_.StringGrid1DblClick(); }); });
    connect(&Timer1, &QTimer::timeout, this, [this] { guarded([this] { controller_.Timer1Timer(); }); });

    // Enter presses the focused button, as Space does.
    for (QPushButton* b : {Button1, Button2, Button3, Button4, Button5, Button6, Button7, Button8, Button9, Button10})
        b->installEventFilter(this);
    StringGrid1->installEventFilter(this);
    // A menu closed with Esc leaves the menu bar holding the keyboard, and
    // it takes the next Esc for itself: while tracks are written that Esc
    // is the user's stop, as anywhere else in the window.
    menuBar()->installEventFilter(this);
}

void TForm1::bindMenus()
{
    const auto entry = [this](QAction* action, void (TForm1::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
    };
    entry(Open1, &TForm1::Open1Click);
    entry(Exit1, &TForm1::Exit1Click);
    entry(FindTracksEntry, &TForm1::FindTracksEntryClick);
    entry(ExportCueEntry, &TForm1::ExportCueClick);
    entry(ImportBreaksEntry, &TForm1::ImportBreaksClick);
    entry(TitlesEntry, &TForm1::TitlesEntryClick);
    entry(TrackFilesEntry, &TForm1::TrackFilesEntryClick);
    entry(AboutQuillstone1, &TForm1::AboutQuillstone1Click);
    entry(ShortcutsEntry, &TForm1::showShortcuts);
    entry(UndoEntry, &TForm1::UndoClick);
    entry(RedoEntry, &TForm1::RedoClick);
    connect(Edit1, &QMenu::aboutToShow, this, [this] { guarded([this] { refreshEditEntries(); }); });
    Session& s = session_;
    connect(StopWritingEntry, &QAction::triggered, this, [&s] { stopWriting(s); });
    connect(StopLoadingEntry, &QAction::triggered, this, [&s] { cancelLoad(s); });
    connect(ee1, &QAction::triggered, this, [this, &s] { guarded([&s] { ee1Click(s); }); });
    connect(trackFiles_.get(), &QDialog::accepted, this, [this] {
        guarded([this] {
            setTrackFileOptions(session_, trackFiles_->options());
            rememberTrackFileOptions(session_.trackFiles);
        });
    });
}

void TForm1::bindMirrors()
{
    // Menu entries that stand for a button: they press it, so they do exactly
    // what it does, and nothing while it is disabled (shown greyed with it).
    const std::pair<QAction*, QPushButton*> mirrors[] = {
        {ReloadEntry, Button4}, {ChangeDirEntry, Button9}, {GenerateEntry, Button3}};
    for (const auto& [action, button] : mirrors) {
        connect(action, &QAction::triggered, button, &QPushButton::click);
        action->setEnabled(button->isEnabled());
        button->installEventFilter(this);
        mirroredBy_.emplace(button, action);
    }
    // Entries that work on the break points of a loaded recording: on
    // exactly when "Break" is (not before a load, nor while one runs or
    // tracks are written).
    for (QAction* action : {ImportBreaksEntry, ExportCueEntry, TitlesEntry}) {
        action->setEnabled(Button10->isEnabled());
        mirroredBy_.emplace(Button10, action);
    }
}

bool TForm1::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::EnabledChange) {
        const auto [first, end] = mirroredBy_.equal_range(watched);
        for (auto it = first; it != end; ++it)
            it->second->setEnabled(static_cast<QWidget*>(watched)->isEnabled());
        // Undo and Redo go off with "Break" (a load, a generation) too.
        if (watched == Button10)
            refreshEditEntries();
        return false;
    }
    if (watched == menuBar() && (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress)) {
        const auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && e->type() == QEvent::KeyPress) {
            if (StopWritingEntry->isEnabled())
                StopWritingEntry->trigger();
            else if (StopLoadingEntry->isEnabled())
                StopLoadingEntry->trigger();
        }
        return false; // and the menu bar lets the keyboard go
    }
    if (e->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(e);
    if (auto* button = qobject_cast<QPushButton*>(watched)) {
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            button->click();
            return true;
        }
        return false;
    }
    if (watched == StringGrid1)
        return secondsGridKey(key);
    return false;
}

} // namespace qs::ui
