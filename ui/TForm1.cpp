#include "ui/TForm1.h"

#include "core/document/CutPlan.h"
#include "export/SndfileFlacEncoder.h"
#include "session/BreakControls.h"
#include "session/FormCreate.h"
#include "session/GenerateFiles.h"
#include "session/OpenReload.h"
#include "session/SecondSelection.h"
#include "ui/AnalysisService.h"
#include "ui/FindTracksDialog.h"
#include "ui/Fonts.h"
#include "ui/StringGridView.h"
#include "ui/TForm3.h"
#include "ui/TForm5.h"
#include "ui/TitlesDialog.h"
#include "ui/TrackFilesDialog.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QWindow>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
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
    {"Ctrl+F", "Tracks > Find Tracks..."},
    {"Ctrl+T", "Tracks > Titles: the tracks' titles and performers, the album's texts"},
    {"Ctrl+Q", "Exit"},
    {"F1", "About Quillstone"},
    {"F2", "View > Waveform: the recording's overview and the cut editor"},
    {"In the seconds list:", ""},
    {"Up, Down, Page Up, Page Down, Home, End", "select a second"},
    {"B", "Break: set or remove the break point on the selected second"},
    {"Space", "Play from the selected second, or Stop while playing"},
    {"Shift+Space", "Play to break"},
    {"[ and ]", "P and N: the previous and the next break point"},
    {"Left, Right", "move the selected second's offset by 10 ms"},
    {"Shift+Left, Shift+Right", "move it by 100 ms"},
    {"0", "Clear Offset"},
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

TForm1::TForm1(MciChannel& channel) : QMainWindow(nullptr), session_(*this), controller_(session_, channel)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    setFont(windowFont());
    buildMenus();
    buildControls();
    form3_ = std::make_unique<TForm3>(*this, *this);
    form5_ = std::make_unique<TForm5>(*this, *this);
    analysis_ = new AnalysisService(this);
    findTracks_ = std::make_unique<FindTracksDialog>(*this);
    titles_ = std::make_unique<TitlesDialog>(*this);
    trackFiles_ = std::make_unique<TrackFilesDialog>([this](const GenerationOptions& o) {
        if (session_.doc.sourcePath.empty() || session_.doc.trackCount <= 0)
            return std::vector<std::string>{};
        GenerationOptions withTexts = o;
        withTexts.texts = albumTexts_;
        return trackNames(makeCutPlan(session_.doc), withTexts);
    });
    bindHandlers();

    FormCreate(session_);
    // The parts of the creation handler that only a real window has.
    StringGrid1->setColumnWidths({55, 21, 50, 19});
    StringGrid1->setGeometry(360, 80, 55 + 21 + 50 + 19 + 20, 420);
    StringGrid2->setColumnWidths({80, 59, 62, 60});
    StringGrid2->setGeometry(16, 256, 80 + 59 + 62 + 60 + 20, 120);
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
    Exit1 = entry(File1, "Exit1", "E&xit", QKeySequence(Qt::CTRL | Qt::Key_Q));
    Tracks1 = menuBar()->addMenu(QStringLiteral("&Tracks"));
    Tracks1->setObjectName(QStringLiteral("Tracks1"));
    FindTracksEntry = entry(Tracks1, "FindTracksEntry", "&Find Tracks...", QKeySequence(Qt::CTRL | Qt::Key_F));
    TitlesEntry = entry(Tracks1, "TitlesEntry", "&Titles...", QKeySequence(Qt::CTRL | Qt::Key_T));
    TrackFilesEntry = entry(Tracks1, "TrackFilesEntry", "Trac&k Files...", QKeySequence());
    Help1 = menuBar()->addMenu(QStringLiteral("&Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
    ShortcutsEntry = entry(Help1, "ShortcutsEntry", "&Keyboard Shortcuts", QKeySequence());
    AboutQuillstone1 = entry(Help1, "AboutQuillstone1", "&About Quillstone", QKeySequence(Qt::Key_F1));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    ee1 = PopupMenu1->addAction(QStringLiteral("Break/Unbreak"));
    ee1->setObjectName(QStringLiteral("ee1"));
}

void TForm1::buildControls()
{
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(client);

    auto button = [client](QPushButton*& b, const char* name, const char* caption, QRect at, const QFont& font) {
        b = new QPushButton(QString::fromUtf8(caption), client);
        b->setObjectName(QString::fromUtf8(name));
        b->setFont(font);
        b->setGeometry(at);
        b->setAutoDefault(false);
    };
    // Labels size themselves to their text; only their top-left corner is fixed.
    // They lie beneath every other control: a long folder or file text runs
    // under a button, never over it.
    auto label = [client](QLabel*& l, const char* name, const char* caption, QPoint at, const QFont& font) {
        l = new QLabel(QString::fromUtf8(caption), client);
        l->setObjectName(QString::fromUtf8(name));
        l->setFont(font);
        l->move(at);
        l->adjustSize();
        l->lower();
    };
    auto slider = [client](QSlider*& s, const char* name, QRect at, int min, int max, int page) {
        s = new QSlider(Qt::Horizontal, client);
        s->setObjectName(QString::fromUtf8(name));
        s->setGeometry(at);
        s->setRange(min, max);
        s->setPageStep(page);
        s->setTickPosition(QSlider::TicksBelow);
        s->setTickInterval(readableTickInterval(max - min, at.width()));
    };
    const QFont narrow = arialNarrow(12);
    const QFont plain = arial(12);
    const QFont own = windowFont();

    // In the window's member order.
    label(Label1, "Label1", "Zero Level", {16, 88}, plain);
    // Clear of the slider's right end (233), before "Re-load" (272).
    label(Label2, "Label2", "Label2", {237, 86}, plain);
    slider(TrackBar1, "TrackBar1", {80, 80, 153, 33}, 0, 2000, 20);
    ProgressBar1 = new QProgressBar(client);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(136, 24, 169, 9);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    button(Button1, "Button1", "Play", {8, 8, 49, 25}, narrow);
    button(Button2, "Button2", "Stop", {64, 8, 49, 25}, narrow);
    label(Label9, "Label9", "File is not opened", {24, 392}, plain);
    label(Label10, "Label10", "File Details", {24, 376}, arial(12, true));
    button(Button3, "Button3", "Generate Files", {16, 224, 97, 25}, plain);
    label(Label3, "Label3", "Number of Break Point: ", {16, 168}, plain);
    label(Label4, "Label4", "Time from Previous Break:", {336, 40}, plain);
    label(Label5, "Label5", "0", {157, 168}, plain);
    label(Label6, "Label6", "00:00:00", {440, 56}, arial(16, true, true));
    label(Label7, "Label7", "Directry to Generate files: ", {16, 192}, plain);
    StringGrid1 = new StringGridView(true, client);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setFont(plain);
    StringGrid1->setGeometry(360, 80, 161, 393);
    StringGrid1->setColumnWidths({50, 21, 50, 19});
    StringGrid1->setPopupMenu(PopupMenu1);
    button(Button4, "Button4", "Re-load", {272, 80, 73, 25}, narrow);
    slider(TrackBar2, "TrackBar2", {88, 128, 145, 25}, -500, 500, 10);
    label(Label12, "Label12", "00:00:00", {440, 8}, arial(19, false, true));
    button(Button5, "Button5", "Clear Offset", {272, 128, 73, 25}, plain);
    StringGrid2 = new StringGridView(false, client);
    StringGrid2->setObjectName(QStringLiteral("StringGrid2"));
    StringGrid2->setFont(plain);
    StringGrid2->setGeometry(16, 256, 289, 113);
    StringGrid2->setColumnWidths({80, 59, 62, 60});
    label(Label8, "Label8", "Writing ...", {160, 40}, plain);
    label(Label11, "Label11", "", {232, 40}, own);
    label(Label13, "Label13", "Offset", {16, 136}, plain);
    label(Label14, "Label14", "Current Position:", {336, 0}, plain);
    button(Button6, "Button6", "Play to break", {8, 48, 81, 25}, narrow);
    button(Button7, "Button7", "P", {96, 48, 25, 25}, narrow);
    button(Button8, "Button8", "N", {128, 48, 25, 25}, narrow);
    button(Button9, "Button9", "Change Dir", {272, 184, 73, 25}, plain);
    label(Label15, "Label15", "", {32, 208}, own);
    button(Button10, "Button10", "Break", {272, 440, 73, 25}, plain);

    Timer1.setObjectName(QStringLiteral("Timer1"));

    // The progress bar takes no focus, so the chain goes from TrackBar1 to Button1.
    const QWidget* order[] = {TrackBar1, Button1, Button2, Button3, StringGrid1, Button4, TrackBar2,
                              Button5, StringGrid2, Button6, Button7, Button8, Button9, Button10};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(const_cast<QWidget*>(order[i - 1]), const_cast<QWidget*>(order[i]));
}

void TForm1::bindHandlers()
{
    auto bind = [this](QPushButton* b, std::function<void()> handler) {
        connect(b, &QPushButton::clicked, this, [this, handler] { guarded(handler); });
    };
    Session& s = session_;
    bind(Button1, [this] { controller_.Button1Click(); });
    bind(Button2, [this] { controller_.Button2Click(); });
    bind(Button3, [this, &s] { Button3Click(s, generationOptions()); });
    // The file may have changed since the finder read it: its reading goes
    // first, whatever the Re-load then finds.
    bind(Button4, [this, &s] {
        findTracks_->recordingChanged();
        analysis_->drop();
        Button4Click(s);
    });
    bind(Button5, [&s] { Button5Click(s); });
    bind(Button6, [this] { controller_.Button6Click(); });
    bind(Button7, [&s] { Button7Click(s); });
    bind(Button8, [&s] { Button8Click(s); });
    bind(Button9, [this] { Button9Click(); });
    bind(Button10, [&s] { Button10Click(s); });

    connect(Open1, &QAction::triggered, this, [this] { guarded([this] { Open1Click(); }); });
    connect(Exit1, &QAction::triggered, this, [this] { guarded([this] { Exit1Click(); }); });
    connect(FindTracksEntry, &QAction::triggered, this, [this] { guarded([this] { FindTracksEntryClick(); }); });
    connect(ExportCueEntry, &QAction::triggered, this, [this] { guarded([this] { ExportCueClick(); }); });
    connect(ImportBreaksEntry, &QAction::triggered, this, [this] { guarded([this] { ImportBreaksClick(); }); });
    connect(TitlesEntry, &QAction::triggered, this, [this] { guarded([this] { TitlesEntryClick(); }); });
    connect(TrackFilesEntry, &QAction::triggered, this, [this] { guarded([this] { TrackFilesEntryClick(); }); });
    connect(trackFiles_.get(), &QDialog::accepted, this, [this] { trackFileOptions_ = trackFiles_->options(); });
    connect(AboutQuillstone1, &QAction::triggered, this, [this] { guarded([this] { AboutQuillstone1Click(); }); });
    connect(ee1, &QAction::triggered, this, [this, &s] { guarded([&s] { ee1Click(s); }); });

    connect(TrackBar1, &QSlider::valueChanged, this, [this, &s] { guarded([&s] { TrackBar1Change(s); }); });
    connect(TrackBar2, &QSlider::valueChanged, this, [this, &s] { guarded([&s] { TrackBar2Change(s); }); });

    connect(StringGrid1, &StringGridView::userSelected, this, [this, &s] { guarded([&s] { StringGrid1Click(s); }); });
    connect(StringGrid1, &StringGridView::userDoubleClicked, this,
            [this] { guarded([this] { controller_.StringGrid1DblClick(); }); });

    connect(&Timer1, &QTimer::timeout, this, [this] { guarded([this] { controller_.Timer1Timer(); }); });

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
    connect(ShortcutsEntry, &QAction::triggered, this, [this] { guarded([this] { showShortcuts(); }); });

    // Enter presses the focused button, as Space does.
    for (QPushButton* b : {Button1, Button2, Button3, Button4, Button5, Button6, Button7, Button8, Button9, Button10})
        b->installEventFilter(this);
    StringGrid1->installEventFilter(this);
}

bool TForm1::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::EnabledChange) {
        const auto [first, end] = mirroredBy_.equal_range(watched);
        for (auto it = first; it != end; ++it)
            it->second->setEnabled(static_cast<QWidget*>(watched)->isEnabled());
        return false;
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
    const auto nudge = [this](int ms) {
        if (TrackBar2->isEnabled())
            TrackBar2->setValue(TrackBar2->value() + ms);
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
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Keyboard Shortcuts"), QString(), QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("ShortcutsBox"));
    QString rows;
    for (const QString& line : qstr(shortcutsText()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList cells = line.split(QLatin1Char('\t'));
        rows += cells.size() > 1 ? QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>")
                                       .arg(cells[0].toHtmlEscaped(), cells[1].toHtmlEscaped())
                                 : QStringLiteral("<tr><td colspan=2><br><i>%1</i></td></tr>").arg(cells[0].toHtmlEscaped());
    }
    box.setTextFormat(Qt::RichText);
    box.setText(QStringLiteral("<table cellspacing=4>%1</table>").arg(rows));
    box.exec();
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
    // A close asked for while a load or a generation ran waited for its end.
    if (handlerDepth_ == 0 && closeRequested_ && !session_.loading && !session_.generating && isVisible())
        close();
}

void TForm1::closeEvent(QCloseEvent* e)
{
    // The long loops pump messages: this close arrived inside one. The loop
    // sees closing() and ends early; the window closes once its handler returns.
    if (session_.loading || session_.generating) {
        closeRequested_ = true;
        e->ignore();
        return;
    }
    // Asked first, and the close waits for the answer: Cancel leaves the
    // window as it was. A close arriving while the question is open (a
    // second click on the close box) is the same close, already asked.
    if (leaveBox_ != nullptr) {
        e->ignore();
        return;
    }
    // Not closing while asked: a handler ending meanwhile must not close
    // the window behind the question's back.
    closeRequested_ = false;
    // A question that failed keeps the window: nothing is lost unasked.
    bool mayLeave = false;
    guarded([this, &mayLeave] { mayLeave = mayLeaveBreakPoints(); });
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
    // Boxes still open would keep the program running without its window;
    // the handlers waiting on them resume and find the playback closed.
    for (QMessageBox* box : openBoxes_)
        box->done(QMessageBox::Ok);
    e->accept();
}

void TForm1::Open1Click()
{
    if (session_.loading || session_.generating)
        return;
    // Before the open dialog: whatever is chosen, the break points on screen
    // are saved or let go first, or the Open does not happen at all.
    if (!mayLeaveBreakPoints())
        return;
    if (!qs::Open1Click(session_))
        return;
    albumTexts_ = {};
    markSaved(breakSnapshot());
    findTracks_->recordingChanged();
    analysis_->drop();
    offerBesideCue();
    // A recording just loaded: the seconds list takes the keyboard, so the
    // arrows, B and Space work at once.
    if (StringGrid1->isEnabled())
        StringGrid1->setFocus(Qt::OtherFocusReason);
}

void TForm1::Exit1Click() { close(); }

void TForm1::AboutQuillstone1Click()
{
    form5_->show();
    form5_->raise();
    form5_->activateWindow();
}

GenerationOptions TForm1::generationOptions() const
{
    GenerationOptions o = trackFileOptions_;
    o.texts = albumTexts_;
    o.flacEncoder = [] { return makeSndfileFlacEncoder(); };
    return o;
}

void TForm1::TrackFilesEntryClick()
{
    trackFiles_->setOptions(trackFileOptions_);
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
    l->setText(qstr(text));
    l->adjustSize();
    // A long folder runs under the seconds grid: the whole of it on hover.
    if (id == LabelId::Label15)
        l->setToolTip(qstr(text));
}

std::string TForm1::labelText(LabelId id) const { return label(id)->text().toStdString(); }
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

void TForm1::setCurrentRow(GridId id, int row)
{
    // Called from a handler: the click handler runs inside it, so whatever it
    // throws ends the calling handler too.
    if (grid(id)->setCurrentRow(row) && id == GridId::StringGrid1)
        StringGrid1Click(session_);
}

void TForm1::selectRowQuietly(GridId id, int row) { grid(id)->selectRowQuietly(row); }

namespace {
// Runs change when the slider's value differs after update: the change handler
// is called directly, not through the signal, so it belongs to the calling handler.
template <class Update, class Change>
void moveSlider(QSlider* s, Update update, Change change)
{
    const int before = s->value();
    {
        const QSignalBlocker quiet(s);
        update();
    }
    if (s->value() != before)
        change();
}
} // namespace

void TForm1::setSliderRange(SliderId id, int min, int max, int pageSize)
{
    QSlider* s = slider(id);
    moveSlider(
        s,
        [&] {
            s->setRange(min, max);
            s->setPageStep(pageSize);
        },
        [&] { sliderChange(session_, id); });
}

void TForm1::setSliderPosition(SliderId id, int position)
{
    QSlider* s = slider(id);
    moveSlider(
        s, [&] { s->setValue(position); },
        [&] { sliderChange(session_, id); });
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
    if (messageSink) {
        messageSink(std::string(text), std::string(title), icon);
        return;
    }
    const QMessageBox::Icon shown = icon == MessageIcon::Warning       ? QMessageBox::Warning
                                    : icon == MessageIcon::Information ? QMessageBox::Information
                                                                       : QMessageBox::NoIcon;
    // No owner and no modality: the main window stays usable while the box
    // is open ("Stop", the grids), and the handler that shows it waits here,
    // in a loop of its own, until it is closed. It is kept above the main
    // window so that a click there does not bury it.
    QMessageBox box(shown, qstr(title), qstr(text), QMessageBox::Ok);
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setWindowModality(Qt::NonModal);
    box.winId();
    if (QWindow* main = windowHandle())
        box.windowHandle()->setTransientParent(main);
    QEventLoop waiting;
    connect(&box, &QDialog::finished, &waiting, &QEventLoop::quit);
    openBoxes_.push_back(&box);
    box.show();
    if (box.isVisible())
        waiting.exec();
    openBoxes_.erase(std::find(openBoxes_.begin(), openBoxes_.end(), &box));
}

bool TForm1::askYesNo(std::string_view text, std::string_view title)
{
    if (questionSink)
        return questionSink(std::string(text), std::string(title));
    // A decision, not a report: the box belongs to the window and waits.
    QMessageBox box(QMessageBox::Question, qstr(title), qstr(text), QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

std::optional<std::string> TForm1::askOpenFile()
{
    if (!openAnswers_.empty()) {
        std::string answer = std::move(openAnswers_.front());
        openAnswers_.pop_front();
        return answer;
    }
    if (openFileChooser)
        return openFileChooser();
    QFileDialog dialog(this, QString(), qstr(session_.doc.sourceFolder), QStringLiteral("wave (*.wav)"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("wav"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // The name as the file system holds it, in its own encoding.
    return QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString();
}

void TForm1::presetOutputFolder(const std::string& folder) { form3_->preset(folder); }
std::string TForm1::outputFolder() const { return form3_->outputFolder(); }

void TForm1::flushGrids()
{
    StringGrid1->cells().flush();
    StringGrid2->cells().flush();
}

void TForm1::processEvents()
{
    flushGrids();
    QCoreApplication::processEvents();
}

} // namespace qs::ui
