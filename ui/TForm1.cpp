// The main window's whole: it made, it torn down, every handler's guard, and
// its own handlers for the menu entries and buttons that are the window's
// rather than the session's. Where the rest of the window lives:
//   TForm1Layout.cpp    the controls at their designed places
//   TForm1Menus.cpp     the menus and the entries that follow the state
//   TForm1Bindings.cpp  each control's event to its handler
//   TForm1Keys.cpp      the seconds list's keys (the table is ui/KeyMap.cpp)
//   TForm1Close.cpp     the close protocol: its questions, a stop signal's close
//   TForm1Surface.cpp   the Surface the handlers write to
//   TForm1Files.cpp     the break point files' entries

#include "ui/TForm1.h"

#include "core/document/BreakPoints.h"
#include "export/SndfileFlacEncoder.h"
#include "session/FormCreate.h"
#include "session/GenerateFiles.h"
#include "session/OpenReload.h"
#include "session/Undo.h"
#include "ui/AnalysisService.h"
#include "ui/FindTracksDialog.h"
#include "ui/Fonts.h"
#include "ui/StringGridView.h"
#include "ui/TForm3.h"
#include "ui/TForm5.h"
#include "ui/TitlesDialog.h"
#include "ui/TrackFilesDialog.h"

#include <QLayout>
#include <QPointer>

#include <exception>

namespace qs::ui {

TForm1::TForm1(MciChannel& channel)
    : QMainWindow(nullptr), qtDialogs_(*this), session_(*this), controller_(session_, channel)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    setFont(windowFont());
    buildMenus();
    buildControls();
    form3_ = std::make_unique<TForm3>(*this, *this);
    form5_ = std::make_unique<TForm5>(*this, *this);
    analysis_ = new AnalysisService(this);
    // A new recording: the old one's analysis goes first, before Find Tracks
    // and the waveform panel (which listen after this) look at the new one.
    session_.listen([analysis = QPointer<AnalysisService>(analysis_)](Change change) {
        if (analysis && change == Change::Recording)
            analysis->drop();
    });
    findTracks_ = std::make_unique<FindTracksDialog>(*this);
    titles_ = std::make_unique<TitlesDialog>(*this);
    trackFiles_ = std::make_unique<TrackFilesDialog>(
        [this](const GenerationOptions& o) { return plannedTrackNames(session_, o); });
    session_.trackFiles.flacEncoder = [] { return makeSndfileFlacEncoder(); };
    setTrackFileOptions(session_, rememberedTrackFileOptions());
    bindHandlers();
    session_.listen([window = QPointer<TForm1>(this)](Change change) {
        if (window && change == Change::Recording)
            window->updateRecordingEntries();
    });
    updateRecordingEntries();

    FormCreate(session_);
    setWindowTitle(QStringLiteral("Quillstone"));

    move(195, 165);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // The size is fixed: a maximise button would do nothing.
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
}

TForm1::~TForm1()
{
    // Nothing a child does while it is torn down may reach a handler.
    Timer1.stop();
    for (QObject* child : findChildren<QObject*>())
        child->blockSignals(true);
}

void TForm1::guarded(const std::function<void()>& handler)
{
    ++handlerDepth_;
    try {
        handler();
    } catch (const std::exception& e) {
        showMessage(e.what(), "Quillstone", MessageIcon::Warning);
    } catch (...) {
        showMessage("Unknown exception", "Quillstone", MessageIcon::Warning);
    }
    --handlerDepth_;
    if (handlerDepth_ == 0)
        refreshEditEntries();
    // A close asked for while a load or a generation ran waited for its end
    // (an event, run here).
    if (handlerDepth_ == 0 && closeRequested_ && !session_.refuseWhileBusy() && isVisible())
        close();
}

void TForm1::Open1Click()
{
    qs::Open1Click(session_, [this](bool opened) {
        showJobStops();
        // A refused or cancelled load puts the recording before it back, or none.
        updateRecordingEntries();
        // A recording just loaded: the seconds list takes the keyboard, so the
        // arrows, B and Space work at once.
        if (opened && StringGrid1->isEnabled())
            StringGrid1->setFocus(Qt::OtherFocusReason);
    });
    showJobStops();
    if (!session_.loading)
        updateRecordingEntries();
}

void TForm1::showJobStops()
{
    StopWritingEntry->setEnabled(session_.generating);
    StopLoadingEntry->setEnabled(session_.loading);
}

void TForm1::Exit1Click() { close(); }

void TForm1::UndoClick() { undoEdit(session_); }
void TForm1::RedoClick() { redoEdit(session_); }

void TForm1::AboutQuillstone1Click()
{
    form5_->show();
    form5_->raise();
    form5_->activateWindow();
}

void TForm1::TrackFilesEntryClick()
{
    trackFiles_->setOptions(session_.trackFiles);
    trackFiles_->show(); // modal; the choice lands when it is accepted
    showOverMainWindow(*trackFiles_, *this);
    trackFiles_->raise();
    trackFiles_->activateWindow();
}

void TForm1::FindTracksEntryClick()
{
    findTracks_->show();
    findTracks_->raise();
    findTracks_->activateWindow();
}

void TForm1::holdLoadAndGenerate(bool on)
{
    if (on == !held_.empty())
        return;
    if (on) {
        for (const ControlId id : {ControlId::Open1, ControlId::Button4, ControlId::Button3}) {
            const bool was = isEnabled(id);
            setEnabled(id, false);
            held_[id] = was;
        }
        return;
    }
    const std::map<ControlId, bool> restore = std::move(held_);
    held_.clear();
    for (const auto& [id, enabled] : restore)
        setEnabled(id, enabled);
}

void TForm1::Button9Click()
{
    form3_->show();
    form3_->raise();
    form3_->activateWindow();
    setEnabled(ControlId::Form1, false);
}

} // namespace qs::ui
