/*
 * Lets the user set how tracks are found (count, preset, gaps, threshold, the sleeve's lengths)
 * and shows the proposed cuts in CutList. settings() gathers the controls into one FinderSettings.
 * The window's AnalysisService reports progress and the finished pass to handlers that act only
 * while waiting_ is set. Button handlers run inside window_.guarded, and finder_ hands the calls
 * it posts to an Inbox owned by the dialog. A session listener resets the dialog on a new
 * recording and refreshes the lengths field when the session's texts change.
 */
#include "ui/FindTracksDialog.h"
#include "ui/FindTracksTexts.h"

#include "core/analysis/FinderTexts.h"
#include "core/document/BreakPoints.h"
#include "core/document/CutPlan.h"
#include "core/text/AlbumTexts.h"
#include "core/text/MessageTexts.h"
#include "session/ApplyProposal.h"
#include "session/SecondSelection.h"
#include "session/Session.h"
#include "session/TrackTexts.h"
#include "ui/AnalysisService.h"
#include "ui/Fonts.h"
#include "ui/ScreenFit.h"
#include "ui/StringGridView.h"
#include "ui/TForm1.h"
#include "ui/TForm5.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QShowEvent>
#include <QSpinBox>
#include <QTableWidget>


#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace qs::ui {

using namespace findtracks;

namespace {

// Sets the object name and returns the same pointer, so a widget can be created and named in one
// expression.
template <class Widget>
Widget* named(Widget* w, const char* name)
{
    w->setObjectName(QString::fromUtf8(name));
    return w;
}

// The label's mnemonic moves focus to buddy.
QLabel* buddyLabel(const QString& text, QWidget* buddy)
{
    auto* l = new QLabel(text);
    l->setBuddy(buddy);
    return l;
}

} // namespace

// There is no parent, so the dialog is its own top-level window. The Inbox made for finder_ is a
// child of the dialog and is deleted with it.
FindTracksDialog::FindTracksDialog(TForm1& window)
    : QDialog(nullptr), window_(window), session_(window.session()), analysis_(window.analysis()),
      finder_([inbox = new Inbox(this)](std::function<void()> fn) { inbox->deliver(std::move(fn)); })
{
    setObjectName(QStringLiteral("FindTracks"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Find Tracks"));
    setFont(windowFont());
    buildControls();
    buildCutList();
    buildLayout();
    bindControls();
    // A new recording takes the proposal and what was read with it.
    session_.listen([dialog = QPointer<FindTracksDialog>(this)](Change change) {
        if (dialog && change == Change::Recording)
            dialog->recordingChanged();
        if (dialog && change == Change::Texts)
            dialog->showSleeve();
    });
    // The path of the recording present when the dialog was made.
    recording_ = session_.doc.sourcePath;
}

void FindTracksDialog::buildControls()
{
    AutomaticTracks = named(new QRadioButton(QStringLiteral("A&utomatic")), "AutomaticTracks");
    ExactTracks = named(new QRadioButton(QStringLiteral("E&xactly")), "ExactTracks");
    // The group keeps Automatic and Exactly mutually exclusive.
    auto* tracksGroup = new QButtonGroup(this);
    tracksGroup->addButton(AutomaticTracks);
    tracksGroup->addButton(ExactTracks);
    AutomaticTracks->setChecked(true);
    TrackCount = named(new QSpinBox, "TrackCount");
    // n break points make n + 1 tracks, so the count runs from 2 to kMaxBreaks + 1.
    TrackCount->setRange(2, kMaxBreaks + 1);
    TrackCount->setValue(kDefaultTrackCount);
    // Only showTracksRow, on Exactly being toggled or the lengths field changing, enables the
    // count.
    TrackCount->setEnabled(false);
    TracksFromSleeve = named(new QLabel, "TracksFromSleeve");

    Preset = named(new QComboBox, "Preset");
    for (const FinderPreset p : kPresets)
        Preset->addItem(QString::fromUtf8(presetName(p)));
    MinGap = named(new QDoubleSpinBox, "MinGap");
    MinGap->setRange(0.25, 30.0);
    MinGap->setDecimals(2);
    MinGap->setSingleStep(0.25);
    MinGap->setSuffix(QStringLiteral(" s"));
    MinTrack = named(new QDoubleSpinBox, "MinTrack");
    MinTrack->setRange(0.0, 3600.0);
    MinTrack->setDecimals(1);
    MinTrack->setSingleStep(5.0);
    MinTrack->setSuffix(QStringLiteral(" s"));
    // Choosing a preset overwrites MinGap and MinTrack. The direct call fills them for the first
    // preset.
    connect(Preset, &QComboBox::currentIndexChanged, this, [this] { presetChosen(); });
    presetChosen();
    Preset->setToolTip(QString::fromUtf8(presetTip()));
    MinGap->setToolTip(QString::fromUtf8(minGapTip()));
    MinTrack->setToolTip(QString::fromUtf8(minTrackTip()));

    AutomaticThreshold = named(new QCheckBox(QStringLiteral("Aut&omatic")), "AutomaticThreshold");
    AutomaticThreshold->setChecked(true);
    Threshold = named(new QDoubleSpinBox, "Threshold");
    Threshold->setRange(kSilenceDb, 0.0);
    Threshold->setDecimals(1);
    Threshold->setSingleStep(1.0);
    Threshold->setSuffix(QStringLiteral(" dBFS"));
    Threshold->setValue(-50.0);
    Threshold->setEnabled(false);
    // The manual threshold can be edited only while Automatic is unchecked.
    connect(AutomaticThreshold, &QCheckBox::toggled, Threshold, [this](bool automatic) {
        Threshold->setEnabled(!automatic);
    });
    Threshold->setToolTip(QString::fromUtf8(thresholdTip()));
    AutomaticThreshold->setToolTip(QString::fromUtf8(thresholdTip()));
    ThresholdUsed = named(new QLabel, "ThresholdUsed");

    SleeveLengths = named(new QLineEdit, "SleeveLengths");
    SleeveLengths->setPlaceholderText(QStringLiteral("e.g. 3:45, 4:12, 5:01"));
    SleeveLengths->setToolTip(QString::fromUtf8(durationsTip()));
    SleeveLengths->setClearButtonEnabled(true);
    // The filter takes multi-line pastes as a track list (eventFilter).
    SleeveLengths->installEventFilter(this);
    connect(ExactTracks, &QRadioButton::toggled, this, [this] { showTracksRow(); });
    connect(SleeveLengths, &QLineEdit::textChanged, this, [this] { showTracksRow(); });
}

void FindTracksDialog::showTracksRow()
{
    // With the sleeve's lengths the count is theirs: the row says so, and
    // the choice made without them waits, greyed, for the field to empty.
    const std::optional<std::vector<double>> lengths = sleeveLengths();
    // The sleeve decides the count only when there are at least two lengths and every item parses.
    // "3:45, 4:12" disables both radio buttons and shows "2 tracks"; a single length, or one bad
    // item, leaves the user's choice in force.
    const bool sleeve = lengths && lengths->size() >= 2;
    AutomaticTracks->setEnabled(!sleeve);
    ExactTracks->setEnabled(!sleeve);
    TrackCount->setEnabled(!sleeve && ExactTracks->isChecked());
    TracksFromSleeve->setText(sleeve ? QStringLiteral("%1 tracks: the sleeve's lengths").arg(lengths->size())
                                     : QString());
}

void FindTracksDialog::showSleeve()
{
    // The field shows the session's list when that changed; lengths being
    // typed stay through other changes of the texts (a title that followed
    // its cut), and when they read as the session's own.
    const std::vector<double>& known = session_.sleeve.lengths;
    if (known == shownSleeve_)
        return;
    shownSleeve_ = known;
    // A field that already parses to the session's list is left as typed, so the user's own
    // spacing and separators stay.
    if (const std::optional<std::vector<double>> shown = sleeveLengths(); shown && *shown == known)
        return;
    QStringList items;
    for (const double seconds : known)
        items << qstr(lengthText(seconds));
    SleeveLengths->setText(items.join(QStringLiteral(", ")));
}

void FindTracksDialog::buildCutList()
{
    FindButton = named(new QPushButton(QStringLiteral("&Find")), "FindButton");
    FindButton->setDefault(true);
    CancelButton = named(new QPushButton(QStringLiteral("Cancel")), "CancelButton");
    CancelButton->setAutoDefault(false);
    CancelButton->setEnabled(false);

    // The column count is ColumnCount and the nine header labels follow its order. The Sleeve
    // column starts hidden.
    CutList = named(new QTableWidget(0, ColumnCount), "CutList");
    CutList->setHorizontalHeaderLabels({QStringLiteral("Track"), QStringLiteral("Time"), QStringLiteral("Gap from"),
                                        QStringLiteral("Gap to"), QStringLiteral("Gap (s)"),
                                        QStringLiteral("Level (dBFS)"), QStringLiteral("Kind"),
                                        QStringLiteral("Length"), QStringLiteral("Sleeve")});
    CutList->horizontalHeaderItem(LengthColumn)
        ->setToolTip(QStringLiteral("From this track's cut to the next one's, as the track file will be: the "
                                    "first from the start of the recording, the last to its end"));
    CutList->horizontalHeaderItem(SleeveColumn)->setToolTip(QString::fromUtf8(durationsTip()));
    CutList->setColumnHidden(SleeveColumn, true);
    // The list is read-only, with one whole row selected at a time.
    CutList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CutList->setSelectionBehavior(QAbstractItemView::SelectRows);
    CutList->setSelectionMode(QAbstractItemView::SingleSelection);
    CutList->verticalHeader()->hide();
    CutList->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    CutList->horizontalHeader()->setStretchLastSection(true);
    CutList->setWordWrap(false);
    CutList->setTabKeyNavigation(false);
    // A click and a double-click both select the second of the clicked row's cut.
    connect(CutList, &QTableWidget::cellClicked, this, [this](int row) { selectCutSecond(row); });
    connect(CutList, &QTableWidget::cellDoubleClicked, this, [this](int row) { selectCutSecond(row); });
    // Enter on a row is taken here: the list would pass it on to the
    // dialog, which would press "Find" as well.
    CutList->installEventFilter(this);

    Note = named(new QLabel, "Note");
    Note->setWordWrap(true);
    Note->setTextInteractionFlags(Qt::TextSelectableByMouse);

    ApplyButton = named(new QPushButton(QStringLiteral("&Apply")), "ApplyButton");
    // Only Find is the default button, so Enter in the settings presses Find and no other button.
    ApplyButton->setAutoDefault(false);
    ApplyButton->setEnabled(false);
    CloseButton = named(new QPushButton(QStringLiteral("&Close")), "CloseButton");
    CloseButton->setAutoDefault(false);
}

void FindTracksDialog::buildLayout()
{
    auto* settingsGrid = new QGridLayout;
    auto* tracksRow = new QHBoxLayout;
    tracksRow->addWidget(AutomaticTracks);
    tracksRow->addSpacing(12);
    tracksRow->addWidget(ExactTracks);
    tracksRow->addWidget(TrackCount);
    tracksRow->addWidget(new QLabel(QStringLiteral("tracks")));
    tracksRow->addSpacing(12);
    tracksRow->addWidget(TracksFromSleeve);
    tracksRow->addStretch();
    settingsGrid->addWidget(new QLabel(QStringLiteral("Tracks:")), 0, 0);
    settingsGrid->addLayout(tracksRow, 0, 1, 1, 3);
    settingsGrid->addWidget(buddyLabel(QStringLiteral("&Preset:"), Preset), 1, 0);
    settingsGrid->addWidget(Preset, 1, 1);
    settingsGrid->addWidget(buddyLabel(QStringLiteral("Min &gap:"), MinGap), 2, 0);
    settingsGrid->addWidget(MinGap, 2, 1);
    settingsGrid->addWidget(buddyLabel(QStringLiteral("Min trac&k:"), MinTrack), 2, 2);
    settingsGrid->addWidget(MinTrack, 2, 3);
    settingsGrid->addWidget(buddyLabel(QStringLiteral("&Threshold:"), Threshold), 3, 0);
    settingsGrid->addWidget(AutomaticThreshold, 3, 1);
    settingsGrid->addWidget(Threshold, 3, 2);
    settingsGrid->addWidget(ThresholdUsed, 3, 3);
    settingsGrid->addWidget(buddyLabel(QStringLiteral("&Sleeve lengths:"), SleeveLengths), 4, 0);
    settingsGrid->addWidget(SleeveLengths, 4, 1, 1, 4);
    settingsGrid->setColumnStretch(4, 1);

    auto* findRow = new QHBoxLayout;
    findRow->addWidget(FindButton);
    findRow->addWidget(CancelButton);
    findRow->addStretch();

    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch();
    closeRow->addWidget(ApplyButton);
    closeRow->addWidget(CloseButton);

    auto* all = new QVBoxLayout(this);
    all->addLayout(settingsGrid);
    all->addLayout(findRow);
    all->addWidget(CutList, 1);
    all->addWidget(Note);
    all->addLayout(closeRow);
    resize(620, 480);
}

void FindTracksDialog::bindControls()
{
    // Wraps a member handler so that a button runs it inside window_.guarded.
    const auto guard = [this](void (FindTracksDialog::*handler)()) {
        return [this, handler] { window_.guarded([this, handler] { (this->*handler)(); }); };
    };
    connect(FindButton, &QPushButton::clicked, this, guard(&FindTracksDialog::FindClick));
    connect(CancelButton, &QPushButton::clicked, this, guard(&FindTracksDialog::CancelClick));
    connect(ApplyButton, &QPushButton::clicked, this, guard(&FindTracksDialog::ApplyClick));
    // Closing needs no guard: reject only hides the dialog.
    connect(CloseButton, &QPushButton::clicked, this, &FindTracksDialog::reject);

    connect(&analysis_, &AnalysisService::progress, this, [this](qint64 done, qint64 total) {
        if (waiting_)
            window_.setProgressPosition(total > 0 ? static_cast<int>(done * 100 / total) : 100);
    });
    connect(&analysis_, &AnalysisService::finished, this, [this](bool ok, const QString& error) {
        if (waiting_)
            window_.guarded([&] { passFinished(ok, error); });
    });
}

// The window's analysis outlives this dialog; the window's closing stops a
// pass (shutDown).
FindTracksDialog::~FindTracksDialog() = default;

FinderSettings FindTracksDialog::settings() const
{
    // A preset index of -1 (no item current) is read as the first preset.
    FinderSettings s = presetSettings(kPresets[std::max(Preset->currentIndex(), 0)]);
    s.minGapSeconds = MinGap->value();
    s.minTrackSeconds = MinTrack->value();
    // With Automatic checked, the preset's threshold is kept.
    if (!AutomaticThreshold->isChecked())
        s.thresholdDb = Threshold->value();
    // 0 tracks means the count is chosen automatically.
    s.tracks = ExactTracks->isChecked() ? TrackCount->value() : 0;
    // The sleeve's lengths count only when there are at least two, the same rule as showTracksRow.
    if (const std::optional<std::vector<double>> lengths = sleeveLengths(); lengths && lengths->size() >= 2)
        s.durations = *lengths;
    return s;
}

// Items are split on any run of commas, semicolons and whitespace. One item that does not parse,
// or is zero or less, makes the whole result nullopt, while an empty field gives an empty list.
// Callers tell these apart with the size check.
std::optional<std::vector<double>> FindTracksDialog::sleeveLengths() const
{
    std::vector<double> lengths;
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    for (const QString& item : SleeveLengths->text().split(separators, Qt::SkipEmptyParts)) {
        const std::optional<double> seconds = durationSeconds(item.toStdString());
        if (!seconds || *seconds <= 0)
            return std::nullopt;
        lengths.push_back(*seconds);
    }
    return lengths;
}

void FindTracksDialog::presetChosen()
{
    const FinderSettings s = presetSettings(kPresets[std::max(Preset->currentIndex(), 0)]);
    MinGap->setValue(s.minGapSeconds);
    MinTrack->setValue(s.minTrackSeconds);
}
// Stops at the first line of the list that has no length, naming it counted from 1, and then
// pastes nothing. Otherwise the titles go into the session along with the lengths.
void FindTracksDialog::pasteTrackList(const std::string& list)
{
    SleeveList sleeve;
    int line = 0;
    for (const std::optional<double>& d : durationsFromTrackList(list)) {
        ++line;
        if (!d) {
            Note->setText(QStringLiteral("The track list's line %1 ends in no length (m:ss).").arg(line));
            return;
        }
        sleeve.lengths.push_back(*d);
    }
    sleeve.titles = titlesFromTrackList(list);
    const auto tracks = static_cast<int>(sleeve.lengths.size());
    // The field follows the session (showSleeve).
    pasteSleeve(session_, std::move(sleeve));
    Note->setText(QStringLiteral("The sleeve's titles and lengths of %1 tracks, from the track list: the titles go "
                                 "on the tracks when they are cut to it.")
                      .arg(tracks));
}

bool FindTracksDialog::eventFilter(QObject* watched, QEvent* e)
{
    // A track list pasted whole, a track a line: its lengths.
    if (watched == SleeveLengths && e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(e)->matches(QKeySequence::Paste)) {
        const QString text = QGuiApplication::clipboard()->text();
        if (!text.contains(QLatin1Char('\n')))
            return false;
        window_.guarded([this, &text] { pasteTrackList(text.toStdString()); });
        return true;
    }
    if (watched == CutList && e->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(e);
        // Only plain Return or Enter is taken, so other key combinations reach the list as usual.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            selectCutSecond(CutList->currentRow());
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void FindTracksDialog::hideEvent(QHideEvent* e)
{
    QDialog::hideEvent(e);
    // Closed, the proposal leaves the waveform (a minimised dialog keeps it).
    if (!e->spontaneous())
        emit proposalShown({});
}

void FindTracksDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A reopened dialog marks its proposal on the waveform again, if it had one marked.
    if (marked_ && !e->spontaneous())
        markProposal(true);
    // Not when the window manager restores it: the user may have moved it.
    // Beside the window rather than over it: its list and the waveform are
    // worked on together.
    if (!e->spontaneous()) {
        // The move comes after showOverMainWindow, so the final position is the one beside the
        // window within the screen's free area.
        showOverMainWindow(*this, window_);
        if (const QScreen* screen = window_.screen())
            move(besideWindow(frameGeometry().size(), window_.frameGeometry(), screen->availableGeometry()));
    }
}

} // namespace qs::ui
