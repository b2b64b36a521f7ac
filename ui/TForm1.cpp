#include "ui/TForm1.h"

#include "core/document/BreakPoints.h"
#include "export/SndfileFlacEncoder.h"
#include "session/BreakControls.h"
#include "session/FormCreate.h"
#include "session/GenerateFiles.h"
#include "session/ImportExport.h"
#include "session/OpenReload.h"
#include "session/SecondSelection.h"
#include "session/Undo.h"
#include "ui/AnalysisService.h"
#include "ui/FindTracksDialog.h"
#include "ui/Fonts.h"
#include "ui/ShortcutsDialog.h"
#include "ui/StringGridView.h"
#include "ui/TForm3.h"
#include "ui/TForm5.h"
#include "ui/TitlesDialog.h"
#include "ui/TrackFilesDialog.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QTableWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <exception>

namespace qs::ui {

namespace {
constexpr int kClientWidth = 544;
constexpr int kClientHeight = 523;

QString qstr(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// One entry of Help > "Keyboard Shortcuts".
struct ShortcutHelp {
    const char* keys;
    const char* what;
};
constexpr ShortcutHelp kShortcutHelp[] = {
    {"Ctrl+O", "File > Open..."},
    {"Ctrl+R", "Re-load"},
    {"Ctrl+D", "Change Dir..."},
    {"Ctrl+G", "Generate Files"},
    {"Ctrl+I", "File > Import Break Points: a cue sheet, a label file or a list of times"},
    {"Ctrl+E", "File > Export Cue Sheet: the break points and titles as a cue sheet or a label file"},
    {"Ctrl+Z", "Edit > Undo: the last change to the break points, offsets or titles"},
    {"Ctrl+Shift+Z, Ctrl+Y", "Edit > Redo"},
    {"Ctrl+F", "Tracks > Find Tracks..."},
    {"Ctrl+T", "Tracks > Titles: the tracks' titles and performers, the album's texts"},
    {"Ctrl+Q", "Exit"},
    {"F1", "About Quillstone"},
    {"F2", "View > Waveform: the recording's overview and the cut editor"},
    {"Esc", "Tracks > Stop Writing: while track files are written; the whole ones stay"},
    {"In the seconds list:", ""},
    {"Up, Down, Page Up, Page Down, Home, End", "select a second"},
    {"B", "Break: set or remove the break point on the selected second"},
    {"Space", "Play from the selected second, or Stop while playing"},
    {"Shift+Space", "Play to break"},
    {"[, ]", "P and N: the previous and the next break point"},
    {"Left, Right", "move the selected second's offset by 10 ms"},
    {"Shift+Left, Shift+Right", "move it by 100 ms"},
    {"0", "Clear Offset"},
    {"In the waveform overview:", ""},
    {"Home, End", "go to the start or the end of the recording"},
    {"+, =", "zoom in"},
    {"-", "zoom out"},
    {"Left, Right", "scroll back or on"},
    {"In the cut editor:", ""},
    {"Left, Right", "move the cut by 10 ms; a break point goes on into the next second past 500 ms"},
    {"Shift+Left, Shift+Right", "move it by 100 ms"},
    {"P", "play around the cut"},
    {"+, =", "zoom in on the cut"},
    {"-", "zoom out"},
    {"Home", "zoom out all the way"},
    {"In the titles list:", ""},
    {"Ctrl+V", "paste a track list from the current row on"},
    {"Enter", "OK, once the cell being typed in is done"},
    {"Esc", "Cancel"},
    {"In Find Tracks' list of cuts:", ""},
    {"Enter", "select the cut's second"},
    {"Anywhere:", ""},
    {"Tab, Shift+Tab", "move between the controls"},
    {"Enter, Space", "press the focused button"},
};
} // namespace

int readableTickInterval(int range, int widthPx)
{
    // Ticks at least 4 px apart, on a round step (1, 2, 5, 10, 20, 50, ...).
    constexpr int kMinSpacing = 4;
    const int most = std::max(1, widthPx / kMinSpacing);
    for (int step = 1;; step *= 10)
        for (const int m : {1, 2, 5})
            if (range / (step * m) <= most)
                return step * m;
}

std::string shortcutsText()
{
    std::string text;
    for (const ShortcutHelp& h : kShortcutHelp) {
        text += h.keys;
        if (*h.what != '\0') {
            text += "\t";
            text += h.what;
        }
        text += '\n';
    }
    return text;
}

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

void TForm1::buildMenus()
{
    const auto entry = [](QMenu* menu, const char* name, const char* caption, QKeySequence keys) {
        QAction* a = menu->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromUtf8(name));
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        return a;
    };
    File1 = menuBar()->addMenu(QStringLiteral("&File"));
    File1->setObjectName(QStringLiteral("File1"));
    Open1 = entry(File1, "Open1", "&Open...", QKeySequence(Qt::CTRL | Qt::Key_O));
    ReloadEntry = entry(File1, "ReloadEntry", "&Re-load", QKeySequence(Qt::CTRL | Qt::Key_R));
    ChangeDirEntry = entry(File1, "ChangeDirEntry", "Change &Dir...", QKeySequence(Qt::CTRL | Qt::Key_D));
    GenerateEntry = entry(File1, "GenerateEntry", "&Generate Files", QKeySequence(Qt::CTRL | Qt::Key_G));
    File1->addSeparator();
    ImportBreaksEntry =
        entry(File1, "ImportBreaksEntry", "&Import Break Points...", QKeySequence(Qt::CTRL | Qt::Key_I));
    ExportCueEntry = entry(File1, "ExportCueEntry", "&Export Cue Sheet...", QKeySequence(Qt::CTRL | Qt::Key_E));
    File1->addSeparator();
    // Esc as "Stop Writing" has it: never on together, so never ambiguous.
    StopLoadingEntry = entry(File1, "StopLoadingEntry", "&Stop Loading", QKeySequence(Qt::Key_Escape));
    StopLoadingEntry->setEnabled(false);
    File1->addSeparator();
    Exit1 = entry(File1, "Exit1", "E&xit", QKeySequence(Qt::CTRL | Qt::Key_Q));
    Edit1 = menuBar()->addMenu(QStringLiteral("&Edit"));
    Edit1->setObjectName(QStringLiteral("Edit1"));
    UndoEntry = entry(Edit1, "UndoEntry", "Undo", QKeySequence(Qt::CTRL | Qt::Key_Z));
    RedoEntry = entry(Edit1, "RedoEntry", "Redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    RedoEntry->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    UndoEntry->setEnabled(false);
    RedoEntry->setEnabled(false);
    Tracks1 = menuBar()->addMenu(QStringLiteral("&Tracks"));
    Tracks1->setObjectName(QStringLiteral("Tracks1"));
    FindTracksEntry = entry(Tracks1, "FindTracksEntry", "&Find Tracks...", QKeySequence(Qt::CTRL | Qt::Key_F));
    TitlesEntry = entry(Tracks1, "TitlesEntry", "&Titles...", QKeySequence(Qt::CTRL | Qt::Key_T));
    TrackFilesEntry = entry(Tracks1, "TrackFilesEntry", "Trac&k Files...", QKeySequence());
    Tracks1->addSeparator();
    StopWritingEntry = entry(Tracks1, "StopWritingEntry", "&Stop Writing", QKeySequence(Qt::Key_Escape));
    StopWritingEntry->setEnabled(false);
    Help1 = menuBar()->addMenu(QStringLiteral("&Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
    ShortcutsEntry = entry(Help1, "ShortcutsEntry", "&Keyboard Shortcuts", QKeySequence());
    AboutQuillstone1 = entry(Help1, "AboutQuillstone1", "&About Quillstone", QKeySequence(Qt::Key_F1));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    ee1 = PopupMenu1->addAction(QStringLiteral("Break/Unbreak"));
    ee1->setObjectName(QStringLiteral("ee1"));
}

namespace {

// Every control lies on the client area at its designed place.
QPushButton* makeButton(QWidget* client, const char* name, const char* caption, QRect at, const QFont& font)
{
    auto* b = new QPushButton(QString::fromUtf8(caption), client);
    b->setObjectName(QString::fromUtf8(name));
    b->setFont(font);
    b->setGeometry(at);
    b->setAutoDefault(false);
    return b;
}

// A label's text as the logic set it, before any eliding.
constexpr const char* kWholeText = "wholeText";

// Labels size themselves to their text; only their top-left corner is fixed.
// They lie beneath every other control: a long folder or file text runs
// under a button, never over it.

QLabel* makeLabel(QWidget* client, const char* name, const char* caption, QPoint at, const QFont& font)
{
    auto* l = new QLabel(QString::fromUtf8(caption), client);
    l->setObjectName(QString::fromUtf8(name));
    l->setFont(font);
    l->move(at);
    l->adjustSize();
    l->lower();
    return l;
}

QSlider* makeSlider(QWidget* client, const char* name, QRect at, int min, int max, int page)
{
    auto* s = new QSlider(Qt::Horizontal, client);
    s->setObjectName(QString::fromUtf8(name));
    s->setGeometry(at);
    s->setRange(min, max);
    s->setPageStep(page);
    s->setTickPosition(QSlider::TicksBelow);
    s->setTickInterval(readableTickInterval(max - min, at.width()));
    return s;
}

} // namespace

void TForm1::buildControls()
{
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(client);
    buildLabels(client);
    buildButtons(client);
    buildSlidersAndGrids(client);
    Timer1.setObjectName(QStringLiteral("Timer1"));

    // The progress bar takes no focus, so the chain goes from TrackBar1 to Button1.
    const QWidget* order[] = {TrackBar1, Button1, Button2, Button3, StringGrid1, Button4, TrackBar2,
                              Button5, StringGrid2, Button6, Button7, Button8, Button9, Button10};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(const_cast<QWidget*>(order[i - 1]), const_cast<QWidget*>(order[i]));
}

void TForm1::buildLabels(QWidget* client)
{
    const QFont plain = arial(12);
    const QFont own = windowFont();
    Label1 = makeLabel(client, "Label1", "Zero Level", {16, 88}, plain);
    // Clear of the slider's right end (233), before "Re-load" (272).
    Label2 = makeLabel(client, "Label2", "Label2", {237, 86}, plain);
    Label3 = makeLabel(client, "Label3", "Number of Break Point: ", {16, 168}, plain);
    Label4 = makeLabel(client, "Label4", "Time from Previous Break:", {336, 40}, plain);
    Label5 = makeLabel(client, "Label5", "0", {157, 168}, plain);
    Label6 = makeLabel(client, "Label6", "00:00:00", {440, 56}, arial(16, true, true));
    Label7 = makeLabel(client, "Label7", "Directry to Generate files: ", {16, 192}, plain);
    Label8 = makeLabel(client, "Label8", "Writing ...", {160, 40}, plain);
    Label9 = makeLabel(client, "Label9", "File is not opened", {24, 392}, plain);
    Label10 = makeLabel(client, "Label10", "File Details", {24, 376}, arial(12, true));
    Label11 = makeLabel(client, "Label11", "", {232, 40}, own);
    Label12 = makeLabel(client, "Label12", "00:00:00", {440, 8}, arial(19, false, true));
    Label13 = makeLabel(client, "Label13", "Offset", {16, 136}, plain);
    Label14 = makeLabel(client, "Label14", "Current Position:", {336, 0}, plain);
    Label15 = makeLabel(client, "Label15", "", {32, 208}, own);
}

void TForm1::buildButtons(QWidget* client)
{
    const QFont narrow = arialNarrow(12);
    const QFont plain = arial(12);
    Button1 = makeButton(client, "Button1", "Play", {8, 8, 49, 25}, narrow);
    Button2 = makeButton(client, "Button2", "Stop", {64, 8, 49, 25}, narrow);
    Button3 = makeButton(client, "Button3", "Generate Files", {16, 224, 97, 25}, plain);
    Button4 = makeButton(client, "Button4", "Re-load", {272, 80, 73, 25}, narrow);
    Button5 = makeButton(client, "Button5", "Clear Offset", {272, 128, 73, 25}, plain);
    Button6 = makeButton(client, "Button6", "Play to break", {8, 48, 81, 25}, narrow);
    Button7 = makeButton(client, "Button7", "P", {96, 48, 25, 25}, narrow);
    Button8 = makeButton(client, "Button8", "N", {128, 48, 25, 25}, narrow);
    Button9 = makeButton(client, "Button9", "Change Dir", {272, 184, 73, 25}, plain);
    Button10 = makeButton(client, "Button10", "Break", {272, 440, 73, 25}, plain);
}

void TForm1::buildSlidersAndGrids(QWidget* client)
{
    const QFont plain = arial(12);
    TrackBar1 = makeSlider(client, "TrackBar1", {80, 80, 153, 33}, 0, 2000, 20);
    TrackBar2 = makeSlider(client, "TrackBar2", {88, 128, 145, 25}, -500, 500, 10);
    ProgressBar1 = new QProgressBar(client);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(136, 24, 169, 9);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);

    // Each grid as wide as its columns and a scroll bar.
    StringGrid1 = new StringGridView(true, client);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setFont(plain);
    StringGrid1->setColumnWidths({55, 21, 50, 19});
    StringGrid1->setGeometry(360, 80, 55 + 21 + 50 + 19 + 20, 420);
    StringGrid1->setPopupMenu(PopupMenu1);
    StringGrid2 = new StringGridView(false, client);
    StringGrid2->setObjectName(QStringLiteral("StringGrid2"));
    StringGrid2->setFont(plain);
    StringGrid2->setColumnWidths({80, 59, 62, 60});
    StringGrid2->cells().setWholeTextTips(0);
    StringGrid2->setGeometry(16, 256, 80 + 59 + 62 + 60 + 20, 120);
}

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

bool TForm1::secondsGridKey(QKeyEvent* key)
{
    const bool shift = key->modifiers() == Qt::ShiftModifier;
    if (key->modifiers() != Qt::NoModifier && !shift)
        return false;
    // Each key presses its control, so it does nothing while that is disabled.
    // From the selected second's own offset: the slider may still stand
    // where another second (or another recording) left it.
    const auto nudge = [this](int ms) {
        if (TrackBar2->isEnabled())
            guarded([this, ms] { nudgeOffset(session_, ms); });
    };
    switch (key->key()) {
    case Qt::Key_B:
        if (shift)
            return false;
        Button10->click();
        return true;
    case Qt::Key_Space:
        if (shift)
            Button6->click();
        else if (Button2->isEnabled())
            Button2->click(); // playing: Space stops
        else
            Button1->click();
        return true;
    case Qt::Key_BracketLeft:
        Button7->click();
        return true;
    case Qt::Key_BracketRight:
        Button8->click();
        return true;
    case Qt::Key_Left:
        nudge(shift ? -100 : -10);
        return true;
    case Qt::Key_Right:
        nudge(shift ? 100 : 10);
        return true;
    case Qt::Key_0:
        if (shift)
            return false;
        Button5->click();
        return true;
    default: return false;
    }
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

void TForm1::updateRecordingEntries()
{
    const Document& doc = session_.doc;
    const bool loaded = !doc.sourcePath.empty() && doc.waveInfo.samplesPerSec > 0 && lastListed(doc) >= 0;
    FindTracksEntry->setEnabled(loaded);
    TrackFilesEntry->setEnabled(loaded);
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

void TForm1::refreshEditEntries()
{
    // Only where "Break" works: a recording listed, nothing loading or written.
    const bool editable = Button10->isEnabled();
    UndoEntry->setText(QString::fromStdString(undoText(session_)));
    RedoEntry->setText(QString::fromStdString(redoText(session_)));
    UndoEntry->setEnabled(editable && canUndo(session_));
    RedoEntry->setEnabled(editable && canRedo(session_));
}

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

// --- Surface -----------------------------------------------------------------

QLabel* TForm1::label(LabelId id) const
{
    switch (id) {
    case LabelId::Label2: return Label2;
    case LabelId::Label5: return Label5;
    case LabelId::Label6: return Label6;
    case LabelId::Label8: return Label8;
    case LabelId::Label9: return Label9;
    case LabelId::Label11: return Label11;
    case LabelId::Label12: return Label12;
    case LabelId::Label15: return Label15;
    }
    return Label2;
}

QWidget* TForm1::control(ControlId id) const
{
    switch (id) {
    case ControlId::Button1: return Button1;
    case ControlId::Button2: return Button2;
    case ControlId::Button3: return Button3;
    case ControlId::Button4: return Button4;
    case ControlId::Button5: return Button5;
    case ControlId::Button6: return Button6;
    case ControlId::Button7: return Button7;
    case ControlId::Button8: return Button8;
    case ControlId::Button9: return Button9;
    case ControlId::Button10: return Button10;
    case ControlId::TrackBar1: return TrackBar1;
    case ControlId::TrackBar2: return TrackBar2;
    case ControlId::StringGrid1: return StringGrid1;
    case ControlId::StringGrid2: return StringGrid2;
    case ControlId::Open1:
    case ControlId::Form1: break;
    }
    return nullptr;
}

StringGridView* TForm1::grid(GridId id) const { return id == GridId::StringGrid1 ? StringGrid1 : StringGrid2; }
QSlider* TForm1::slider(SliderId id) const { return id == SliderId::TrackBar1 ? TrackBar1 : TrackBar2; }

void TForm1::setLabelText(LabelId id, std::string_view text)
{
    QLabel* l = label(id);
    const QString whole = qstr(text);
    l->setProperty(kWholeText, whole);
    if (id == LabelId::Label11) {
        // The track's name (or what a stop left) ends before "Time from
        // Previous Break:": shortened there, the whole of it on hover. A
        // stop's summary ("Stopped: 12 of 13 whole; track 1 not written")
        // keeps its count, the part a glance needs; a name keeps both ends.
        const int room = Label4->x() - l->x() - 6;
        const QFontMetrics metrics = l->fontMetrics();
        QString shown = whole;
        if (metrics.horizontalAdvance(whole) > room) {
            const qsizetype clause = whole.indexOf(QLatin1String("; "));
            if (clause > 0) {
                // "Stopped: 12 of 13 whole", "Stopped: 12 of 13", "Stopped: 12/13".
                QString count = whole.left(clause);
                if (metrics.horizontalAdvance(count) > room && count.endsWith(QLatin1String(" whole")))
                    count.chop(6);
                if (metrics.horizontalAdvance(count) > room)
                    count.replace(QLatin1String(" of "), QLatin1String("/"));
                shown = metrics.elidedText(count, Qt::ElideRight, room);
            } else {
                shown = metrics.elidedText(whole, Qt::ElideMiddle, room);
            }
        }
        l->setText(shown);
        l->setToolTip(shown == whole ? QString() : whole);
        l->adjustSize();
        return;
    }
    l->setText(whole);
    l->adjustSize();
    // A long folder runs under the seconds grid: the whole of it on hover.
    if (id == LabelId::Label15)
        l->setToolTip(whole);
}

std::string TForm1::labelText(LabelId id) const
{
    const QVariant whole = label(id)->property(kWholeText);
    return (whole.isValid() ? whole.toString() : label(id)->text()).toStdString();
}
void TForm1::setLabelVisible(LabelId id, bool visible) { label(id)->setVisible(visible); }
bool TForm1::labelVisible(LabelId id) const { return !label(id)->isHidden(); }

void TForm1::setEnabled(ControlId id, bool enabled)
{
    if (const auto held = held_.find(id); held != held_.end()) {
        held->second = enabled;
        return;
    }
    if (id == ControlId::Open1)
        Open1->setEnabled(enabled);
    else if (id == ControlId::Form1)
        QWidget::setEnabled(enabled);
    else
        control(id)->setEnabled(enabled);
}

bool TForm1::isEnabled(ControlId id) const
{
    if (id == ControlId::Open1)
        return Open1->isEnabled();
    if (id == ControlId::Form1)
        return QWidget::isEnabled();
    // The control's own state, whether or not the whole window is disabled.
    return control(id)->isEnabledTo(this);
}

void TForm1::setRowCount(GridId id, int rows) { grid(id)->setRowCount(rows); }
int TForm1::rowCount(GridId id) const { return grid(id)->cells().rowCount(); }
void TForm1::setCell(GridId id, int col, int row, std::string_view text) { grid(id)->cells().setCell(col, row, text); }
std::string TForm1::cell(GridId id, int col, int row) const { return grid(id)->cells().cells().cell(col, row); }
int TForm1::currentRow(GridId id) const { return grid(id)->currentRow(); }

void TForm1::setCurrentRow(GridId id, int row) { grid(id)->setCurrentRow(row); }

void TForm1::selectRowQuietly(GridId id, int row) { grid(id)->selectRowQuietly(row); }

// The logic's own settings: the change handlers are for the user's moves.
void TForm1::setSliderRange(SliderId id, int min, int max, int pageSize)
{
    QSlider* s = slider(id);
    const QSignalBlocker quiet(s);
    s->setRange(min, max);
    s->setPageStep(pageSize);
}

void TForm1::setSliderPosition(SliderId id, int position)
{
    QSlider* s = slider(id);
    const QSignalBlocker quiet(s);
    s->setValue(position);
}

int TForm1::sliderPosition(SliderId id) const { return slider(id)->value(); }

void TForm1::setProgressRange(int min, int max)
{
    progressMin_ = min;
    progressMax_ = max;
    // An empty range would turn the bar into a busy indicator.
    ProgressBar1->setRange(min, std::max(max, min + 1));
    setProgressPosition(ProgressBar1->value());
}

void TForm1::setProgressPosition(int position)
{
    ProgressBar1->setValue(std::clamp(position, progressMin_, std::max(progressMin_, progressMax_)));
}

int TForm1::progressPosition() const { return ProgressBar1->value(); }

void TForm1::setTimerInterval(int ms) { Timer1.setInterval(ms); }

void TForm1::setTimerEnabled(bool on)
{
    if (!on)
        Timer1.stop();
    else if (!Timer1.isActive())
        Timer1.start();
}

bool TForm1::timerEnabled() const { return Timer1.isActive(); }

void TForm1::showMessage(std::string_view text, std::string_view title, MessageIcon icon)
{
    dialogs_->showMessage(text, title, icon);
}

Choice TForm1::ask(const Question& question) { return dialogs_->ask(question); }

std::optional<std::string> TForm1::chooseOpenFile(const FileRequest& request)
{
    if (request.dialogName == kOpenDialogName && !openAnswers_.empty()) {
        std::string answer = std::move(openAnswers_.front());
        openAnswers_.pop_front();
        return answer;
    }
    return dialogs_->chooseOpenFile(request);
}

std::optional<ChosenFile> TForm1::chooseSaveFile(const FileRequest& request) { return dialogs_->chooseSaveFile(request); }

std::optional<std::string> TForm1::chooseFolderName(const std::string& inFolder)
{
    return dialogs_->chooseFolderName(inFolder);
}

void TForm1::presetOutputFolder(const std::string& folder) { form3_->preset(folder); }
std::string TForm1::outputFolder() const { return form3_->outputFolder(); }

void TForm1::post(std::function<void()> fn)
{
    // Dropped with the window: a job's events outlive nothing.
    QMetaObject::invokeMethod(
        this, [this, fn = std::move(fn)] { guarded(fn); }, Qt::QueuedConnection);
}

} // namespace qs::ui
