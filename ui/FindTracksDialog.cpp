#include "ui/FindTracksDialog.h"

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

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <future>
#include <cmath>
#include <map>
#include <utility>

namespace qs::ui {

namespace {

constexpr FinderPreset kPresets[] = {FinderPreset::Vinyl, FinderPreset::Tape, FinderPreset::Live};
constexpr int kDefaultTrackCount = 10;

// h:mm:ss.mmm, rounded to the millisecond.
QString cutTimeText(double seconds)
{
    return QString::fromStdString(hoursMsText(std::llround(std::max(seconds, 0.0) * 1000.0)));
}

QString dbText(double db) { return QString::number(db, 'f', 1); }

QString qstr(const std::string& text) { return QString::fromStdString(text); }

template <class Widget>
Widget* named(Widget* w, const char* name)
{
    w->setObjectName(QString::fromUtf8(name));
    return w;
}

QLabel* buddyLabel(const QString& text, QWidget* buddy)
{
    auto* l = new QLabel(text);
    l->setBuddy(buddy);
    return l;
}

} // namespace

FindTracksDialog::FindTracksDialog(TForm1& window)
    : QDialog(nullptr), window_(window), session_(window.session()), analysis_(window.analysis())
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
    recording_ = session_.doc.sourcePath;
}

void FindTracksDialog::buildControls()
{
    AutomaticTracks = named(new QRadioButton(QStringLiteral("A&utomatic")), "AutomaticTracks");
    ExactTracks = named(new QRadioButton(QStringLiteral("E&xactly")), "ExactTracks");
    auto* tracksGroup = new QButtonGroup(this);
    tracksGroup->addButton(AutomaticTracks);
    tracksGroup->addButton(ExactTracks);
    AutomaticTracks->setChecked(true);
    TrackCount = named(new QSpinBox, "TrackCount");
    TrackCount->setRange(2, kMaxBreaks + 1);
    TrackCount->setValue(kDefaultTrackCount);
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
    SleeveLengths->installEventFilter(this);
    connect(ExactTracks, &QRadioButton::toggled, this, [this] { showTracksRow(); });
    connect(SleeveLengths, &QLineEdit::textChanged, this, [this] { showTracksRow(); });
}

void FindTracksDialog::showTracksRow()
{
    // With the sleeve's lengths the count is theirs: the row says so, and
    // the choice made without them waits, greyed, for the field to empty.
    const std::optional<std::vector<double>> lengths = sleeveLengths();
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
    CutList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CutList->setSelectionBehavior(QAbstractItemView::SelectRows);
    CutList->setSelectionMode(QAbstractItemView::SingleSelection);
    CutList->verticalHeader()->hide();
    CutList->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    CutList->horizontalHeader()->setStretchLastSection(true);
    CutList->setWordWrap(false);
    CutList->setTabKeyNavigation(false);
    connect(CutList, &QTableWidget::cellClicked, this, [this](int row) { selectCutSecond(row); });
    connect(CutList, &QTableWidget::cellDoubleClicked, this, [this](int row) { selectCutSecond(row); });
    // Enter on a row is taken here: the list would pass it on to the
    // dialog, which would press "Find" as well.
    CutList->installEventFilter(this);

    Note = named(new QLabel, "Note");
    Note->setWordWrap(true);
    Note->setTextInteractionFlags(Qt::TextSelectableByMouse);

    ApplyButton = named(new QPushButton(QStringLiteral("&Apply")), "ApplyButton");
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
    const auto guard = [this](void (FindTracksDialog::*handler)()) {
        return [this, handler] { window_.guarded([this, handler] { (this->*handler)(); }); };
    };
    connect(FindButton, &QPushButton::clicked, this, guard(&FindTracksDialog::FindClick));
    connect(CancelButton, &QPushButton::clicked, this, guard(&FindTracksDialog::CancelClick));
    connect(ApplyButton, &QPushButton::clicked, this, guard(&FindTracksDialog::ApplyClick));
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
    FinderSettings s = presetSettings(kPresets[std::max(Preset->currentIndex(), 0)]);
    s.minGapSeconds = MinGap->value();
    s.minTrackSeconds = MinTrack->value();
    if (!AutomaticThreshold->isChecked())
        s.thresholdDb = Threshold->value();
    s.tracks = ExactTracks->isChecked() ? TrackCount->value() : 0;
    if (const std::optional<std::vector<double>> lengths = sleeveLengths(); lengths && lengths->size() >= 2)
        s.durations = *lengths;
    return s;
}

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

void FindTracksDialog::FindClick()
{
    if (waiting_)
        return;
    // A load rewrites the document in place while it pumps messages; a
    // generation reads the break points the proposal would be set against.
    if (session_.loading || session_.generating) {
        Note->setText(QStringLiteral("Wait until the load or the generation has ended."));
        return;
    }
    if (lastListed(session_.doc) < 0) {
        Note->setText(QStringLiteral("Open a recording first."));
        return;
    }
    const std::optional<std::vector<double>> lengths = sleeveLengths();
    if (!lengths || lengths->size() == 1) {
        Note->setText(QStringLiteral("The sleeve lengths are two lengths or more, m:ss each, separated by commas: "
                                     "3:45, 4:12."));
        SleeveLengths->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Typed here, they are the recording's from now on, as a pasted list is.
    setSleeveLengths(session_, *lengths);
    const Document& doc = session_.doc;
    const AnalysisSource source = analysisSourceOf(doc);
    if (analysis_.holds(source) && analysis_.complete()) {
        propose();
        return;
    }
    beginPass();
    analysis_.require(source, AnalysisService::Finder);
}

void FindTracksDialog::beginPass()
{
    waiting_ = true;
    clearProposal(QStringLiteral("Reading the recording..."));
    FindButton->setEnabled(false);
    CancelButton->setEnabled(true);
    window_.holdLoadAndGenerate(true);
    window_.setProgressRange(0, 100);
    window_.setProgressPosition(0);
}

void FindTracksDialog::endPass()
{
    waiting_ = false;
    window_.setProgressPosition(0);
    window_.holdLoadAndGenerate(false);
    CancelButton->setEnabled(false);
    FindButton->setEnabled(true);
    // Focus may have sat on Cancel, now disabled.
    if (isVisible() && !focusWidget())
        FindButton->setFocus(Qt::OtherFocusReason);
}

void FindTracksDialog::CancelClick()
{
    if (proposalCancel_) {
        // propose() sees it when the finder returns, soon after.
        proposalCancel_->store(true);
        return;
    }
    if (!waiting_)
        return;
    // The pass stops, unless the waveform panel still draws from it.
    analysis_.release(AnalysisService::Finder);
    endPass();
    Note->setText(QStringLiteral("Cancelled."));
}

void FindTracksDialog::passFinished(bool ok, const QString& error)
{
    endPass();
    if (ok) {
        propose();
        return;
    }
    Note->setText(QString());
    window_.showMessage(error.toStdString(), msg::kErrorTitle, MessageIcon::Warning);
}

void FindTracksDialog::propose()
{
    const std::shared_ptr<const Analysis> analysis = analysis_.analysis();
    if (!analysis || !analysis_.complete())
        return;
    const FinderSettings used = settings();
    // Over hours of levels the finder takes a good part of a second: it runs
    // on a thread of its own while the window's messages go on. Another
    // proposal asked for meanwhile, or a new recording, makes this one
    // stale, and it is dropped.
    const int ticket = ++proposals_;
    const uint64_t recording = session_.revision(Change::Recording);
    FindButton->setEnabled(false);
    // Fitting thousands of sleeve lengths takes a while: the status says
    // what runs, and Cancel ends it.
    clearProposal(used.durations.size() >= 2 ? QStringLiteral("Fitting the lengths...")
                                             : QStringLiteral("Finding the tracks..."));
    const auto cancel = std::make_shared<std::atomic<bool>>(false);
    proposalCancel_ = cancel;
    CancelButton->setEnabled(true);
    std::future<FinderResult> pending = std::async(
        std::launch::async, [analysis, used, cancel] { return findTracks(*analysis, used, cancel.get()); });
    // Messages first: a Cancel already queued is seen however soon the
    // finder returns.
    do
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    while (pending.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready);
    if (proposalCancel_ == cancel) {
        proposalCancel_.reset();
        CancelButton->setEnabled(waiting_);
    }
    const struct FindAgain {
        FindTracksDialog& d;
        ~FindAgain()
        {
            d.FindButton->setEnabled(!d.waiting_);
            // Focus may have sat on Cancel, now disabled.
            if (d.isVisible() && !d.focusWidget())
                d.FindButton->setFocus(Qt::OtherFocusReason);
        }
    } findAgain{*this};
    const FinderResult found = pending.get();
    if (cancel->load()) {
        if (ticket == proposals_)
            Note->setText(QStringLiteral("Cancelled."));
        return;
    }
    if (ticket != proposals_ || session_.revision(Change::Recording) != recording)
        return;
    markProposal(false);
    cuts_ = listedCuts(session_.doc, found.cuts);
    fillRows(found, analysis->rate > 0 ? static_cast<double>(analysis->frames) / analysis->rate : 0.0);

    QString note = qstr(finderStatus(found, used));
    const std::string more = !found.shortfall.empty() ? found.shortfall : finderAdvice(found, used);
    if (!more.empty())
        note += QLatin1Char('\n') + qstr(more);
    Note->setText(note);
    // The greyed field shows what the automatic setting came to.
    if (AutomaticThreshold->isChecked())
        Threshold->setValue(found.thresholdDb);
    ThresholdUsed->setText(qstr(thresholdUsedText(found)));
    ApplyButton->setEnabled(!cuts_.empty());
    markProposal(true);
}

double FindTracksDialog::planSeconds(double cut) const
{
    const int rate = static_cast<int>(session_.doc.waveInfo.samplesPerSec);
    if (rate <= 0)
        return cut;
    const BreakAt at = cutToBreak(cut);
    return static_cast<double>(cutFrame(at.second, at.offsetMs, rate)) / rate;
}

void FindTracksDialog::fillRows(const FinderResult& found, double audioSeconds)
{
    const int tracks = static_cast<int>(cuts_.size()) + 1;
    // The sleeve's comparison only when every track of the proposal has one
    // (a cut off the listed seconds would shift them).
    const bool sleeve = found.lengths.size() == static_cast<size_t>(tracks);
    CutList->setColumnHidden(SleeveColumn, !sleeve);
    CutList->setRowCount(0);
    CutList->setRowCount(tracks);
    for (int k = 0; k < tracks; ++k) {
        // Where the cut plan will put the cuts once applied: each on its
        // second's frame plus the offset, the last track to the end.
        const double start = k == 0 ? 0.0 : planSeconds(cuts_[static_cast<size_t>(k - 1)].time);
        const double end = k + 1 < tracks ? planSeconds(cuts_[static_cast<size_t>(k)].time) : audioSeconds;
        const double length = end - start;
        QString cells[ColumnCount] = {QString::number(k + 1), cutTimeText(start)};
        if (k > 0) {
            const ProposedCut& c = cuts_[static_cast<size_t>(k - 1)];
            cells[GapFromColumn] = cutTimeText(c.gapStart);
            cells[GapToColumn] = cutTimeText(c.gapEnd);
            cells[GapLengthColumn] = QString::number(c.gapEnd - c.gapStart, 'f', 3);
            cells[GapLevelColumn] = dbText(c.levelDb);
            cells[KindColumn] = c.kind == CutKind::Gap ? QStringLiteral("gap") : QStringLiteral("valley");
        } else {
            cells[KindColumn] = QStringLiteral("start");
        }
        cells[LengthColumn] = qstr(lengthText(length));
        bool differs = false;
        if (sleeve) {
            const TrackLength& t = found.lengths[static_cast<size_t>(k)];
            differs = t.differs;
            cells[SleeveColumn] = qstr(lengthText(t.expected));
            if (differs) {
                const double d = t.found - t.expected;
                cells[SleeveColumn] += QStringLiteral(" (%1 s %2: listen)")
                                           .arg(std::lround(std::fabs(d)))
                                           .arg(d > 0 ? QStringLiteral("longer") : QStringLiteral("shorter"));
            }
        }
        for (int col = 0; col < ColumnCount; ++col) {
            auto* item = new QTableWidgetItem(cells[col]);
            if (col != KindColumn && col != SleeveColumn)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (differs && (col == LengthColumn || col == SleeveColumn)) {
                item->setForeground(QColor(176, 0, 0));
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
                item->setToolTip(qstr(lengthComparison(found.lengths[static_cast<size_t>(k)])));
            }
            CutList->setItem(k, col, item);
        }
    }
}

void FindTracksDialog::clearProposal(const QString& note)
{
    markProposal(false);
    cuts_.clear();
    CutList->setRowCount(0);
    ThresholdUsed->clear();
    ApplyButton->setEnabled(false);
    Note->setText(note);
}

void FindTracksDialog::markProposal(bool on)
{
    std::map<int, QString> marks;
    std::vector<double> times;
    if (on)
        for (const ProposedCut& c : cuts_) {
            marks[cutToBreak(c.time).second + 1] = QStringLiteral("Proposed cut at %1").arg(cutTimeText(c.time));
            times.push_back(c.time);
        }
    window_.StringGrid1->cells().setMarks(std::move(marks));
    marked_ = on && !cuts_.empty();
    emit proposalShown(isVisible() ? times : std::vector<double>());
}

void FindTracksDialog::ApplyClick()
{
    if (cuts_.empty())
        return;
    if (session_.loading || session_.generating) {
        Note->setText(QStringLiteral("Wait until the load or the generation has ended."));
        return;
    }
    const std::optional<Question> question = applyQuestion(session_, cuts_.size());
    const Choice answer = question ? window_.ask(*question) : Choice::Add;
    // The box waited in a loop of its own: a recording loaded meanwhile
    // took the proposal with it (cuts_ is empty then).
    if (!applyAnswered(session_, cuts_, answer))
        return;
    const Document& doc = session_.doc;
    markProposal(false);
    Note->setText(QStringLiteral("Applied: %1 break %2.")
                      .arg(doc.breakCount)
                      .arg(doc.breakCount == 1 ? QStringLiteral("point") : QStringLiteral("points")));
}

void FindTracksDialog::selectCutSecond(int row)
{
    // Row 0 is the first track, which starts on second 0; row k the track
    // cut k - 1 starts.
    if (row < 0 || row > static_cast<int>(cuts_.size()) || !window_.StringGrid1->isEnabled())
        return;
    const int second = row == 0 ? 0 : cutToBreak(cuts_[static_cast<size_t>(row - 1)].time).second;
    // As a click on its row; on the row already current, nothing.
    if (window_.currentRow(GridId::StringGrid1) != second + 1)
        window_.guarded([this, second] { selectSecond(session_, second); });
}

void FindTracksDialog::recordingChanged()
{
    // The window drops its analysis next.
    if (waiting_)
        endPass();
    clearProposal(QString());
    // The count belongs to the recording; the preset, gaps and threshold are
    // the user's way of working and stay. A re-load is the same recording.
    if (session_.doc.sourcePath != recording_) {
        recording_ = session_.doc.sourcePath;
        AutomaticTracks->setChecked(true);
        TrackCount->setValue(kDefaultTrackCount);
        // Lengths typed for the last one and never used go with it.
        SleeveLengths->clear();
        shownSleeve_.clear();
    }
    showSleeve();
}

void FindTracksDialog::shutDown()
{
    if (waiting_) {
        analysis_.release(AnalysisService::Finder);
        endPass();
    }
    hide();
}

void FindTracksDialog::reject()
{
    CancelClick();
    hide();
}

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
    if (marked_ && !e->spontaneous())
        markProposal(true);
    // Not when the window manager restores it: the user may have moved it.
    // Beside the window rather than over it: its list and the waveform are
    // worked on together.
    if (!e->spontaneous()) {
        showOverMainWindow(*this, window_);
        if (const QScreen* screen = window_.screen())
            move(besideWindow(frameGeometry().size(), window_.frameGeometry(), screen->availableGeometry()));
    }
}

} // namespace qs::ui
