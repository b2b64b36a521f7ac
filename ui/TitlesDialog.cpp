/*
 * Runs the Titles dialog. The constructor builds the controls and lays them out; load fills them
 * from the document's cut plan and the stored album texts; texts() reads them back. pasteTrackList
 * turns clipboard text into titles and writes them into the Title column from a given row on; a
 * paste from the first row is also kept as a sleeve list. accept first commits any cell still
 * being typed in, then hands the texts and that sleeve to the window's session. Each load resets
 * loaded_ and pastedSleeve_, so nothing from an earlier opening carries over.
 */
#include "ui/TitlesDialog.h"

#include "core/document/CutPlan.h"
#include "core/text/TimeTexts.h"
#include "session/TrackTexts.h"
#include "ui/Fonts.h"
#include "ui/TForm1.h"
#include "ui/TForm5.h"

#include <QAbstractItemDelegate>
#include <QBoxLayout>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>

#include <algorithm>

namespace qs::ui {

namespace {

QString qstr(const std::string& text) { return QString::fromStdString(text); }
// Leading and trailing white space is dropped, so a field of spaces alone reads as empty.
std::string trimmedText(const QString& text) { return text.trimmed().toStdString(); }

// h:mm:ss.mmm
QString startText(int64_t ms)
{
    return QString::fromStdString(hoursMsText(ms));
}

// The label's & letter moves focus to buddy; the label gets its parent when a layout places it.
QLabel* buddyLabel(const QString& text, QWidget* buddy)
{
    auto* l = new QLabel(text);
    l->setBuddy(buddy);
    return l;
}

} // namespace

// No parent widget, as with the other dialogs (see showOverMainWindow). Application modality
// blocks input to every other window while it shows, which keeps the break points from changing
// under it.
TitlesDialog::TitlesDialog(TForm1& window) : QDialog(nullptr), window_(window)
{
    setObjectName(QStringLiteral("Titles"));
    // CustomizeWindowHint turns off the default decorations, so only the title bar and close box
    // listed here appear.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Titles"));
    setWindowModality(Qt::ApplicationModal);
    setFont(windowFont());

    // buildControls must run first: buildLayout places the member widgets it creates, and the
    // button box it returns goes last.
    QDialogButtonBox* buttons = buildControls();
    buildLayout(buttons);
}

QDialogButtonBox* TitlesDialog::buildControls()
{
    // Sets the object name and returns the same pointer with its own type, so a widget is created
    // and named in one expression.
    const auto named = [](auto* w, const char* name) {
        w->setObjectName(QString::fromUtf8(name));
        return w;
    };
    Album = named(new QLineEdit, "Album");
    AlbumArtist = named(new QLineEdit, "AlbumArtist");
    Date = named(new QLineEdit, "Date");
    Date->setPlaceholderText(QStringLiteral("1971 or 1971-03-05"));
    Genre = named(new QLineEdit, "Genre");

    // Four columns in the order of Column; rows are added only by load.
    TrackList = named(new QTableWidget(0, 4), "TrackList");
    TrackList->setHorizontalHeaderLabels(
        {QStringLiteral("No."), QStringLiteral("Start"), QStringLiteral("Title"), QStringLiteral("Performer")});
    TrackList->verticalHeader()->hide();
    TrackList->setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed lets typing on a cell start editing it. load takes ItemIsEditable off the
    // Number and Start items, so only Title and Performer cells open an editor.
    TrackList->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    // Tab leaves the list for the next control; the arrows move in it.
    TrackList->setTabKeyNavigation(false);
    TrackList->setWordWrap(false);
    QHeaderView* header = TrackList->horizontalHeader();
    header->setSectionResizeMode(NumberColumn, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(StartColumn, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(TitleColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(PerformerColumn, QHeaderView::Interactive);
    // Title takes the spare width through Stretch; Performer starts at 150 px and can be dragged
    // wider or narrower.
    header->resizeSection(PerformerColumn, 150);
    // eventFilter then sees Ctrl+V on the list before the table handles it.
    TrackList->installEventFilter(this);

    PasteButton = named(new QPushButton(QStringLiteral("&Paste Track List")), "PasteButton");
    // With auto-default off, Enter in a field never presses Paste; OK stays the only default
    // button.
    PasteButton->setAutoDefault(false);
    PasteButton->setToolTip(QStringLiteral("One title a line, from the first track on: \"1. Title 3:45\", "
                                           "\"01 - Title (3:45)\", \"Title\". Ctrl+V on the list pastes from "
                                           "the selected track on."));
    Note = named(new QLabel, "Note");
    Note->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    OkButton = named(buttons->button(QDialogButtonBox::Ok), "OkButton");
    CancelButton = named(buttons->button(QDialogButtonBox::Cancel), "CancelButton");
    OkButton->setDefault(true);
    CancelButton->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &TitlesDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TitlesDialog::reject);
    // The paste runs inside window_.guarded, as the Ctrl+V path in eventFilter does.
    connect(PasteButton, &QPushButton::clicked, this,
            [this] { window_.guarded([this] { PasteClick(); }); });
    return buttons;
}

void TitlesDialog::buildLayout(QDialogButtonBox* buttons)
{
    auto* albumGrid = new QGridLayout;
    albumGrid->addWidget(buddyLabel(QStringLiteral("&Album:"), Album), 0, 0);
    albumGrid->addWidget(Album, 0, 1);
    albumGrid->addWidget(buddyLabel(QStringLiteral("Album a&rtist:"), AlbumArtist), 0, 2);
    albumGrid->addWidget(AlbumArtist, 0, 3);
    albumGrid->addWidget(buddyLabel(QStringLiteral("&Date:"), Date), 1, 0);
    albumGrid->addWidget(Date, 1, 1);
    albumGrid->addWidget(buddyLabel(QStringLiteral("&Genre:"), Genre), 1, 2);
    albumGrid->addWidget(Genre, 1, 3);
    // The two edit columns share the spare width; the label columns keep their size hint.
    albumGrid->setColumnStretch(1, 1);
    albumGrid->setColumnStretch(3, 1);

    auto* pasteRow = new QHBoxLayout;
    pasteRow->addWidget(PasteButton);
    pasteRow->addWidget(Note, 1);

    auto* all = new QVBoxLayout(this);
    all->addLayout(albumGrid);
    all->addWidget(buddyLabel(QStringLiteral("&Tracks:"), TrackList));
    all->addWidget(TrackList, 1);
    all->addLayout(pasteRow);
    all->addWidget(buttons);
    resize(600, 440);

    // Each widget is chained to the next: eight entries give seven setTabOrder calls.
    const QWidget* order[] = {Album, AlbumArtist, Date, Genre, TrackList, PasteButton, OkButton, CancelButton};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(const_cast<QWidget*>(order[i - 1]), const_cast<QWidget*>(order[i]));
}

void TitlesDialog::load(const Document& doc, const AlbumTexts& texts)
{
    // Every stored track text is kept, including those past the rows shown, so texts() can return
    // them unchanged.
    loaded_ = texts;
    // A sleeve pasted during an earlier opening must not be stored by a later OK.
    pastedSleeve_.reset();
    Album->setText(qstr(texts.album));
    AlbumArtist->setText(qstr(texts.albumArtist));
    Date->setText(qstr(texts.date));
    Genre->setText(qstr(texts.genre));
    Note->clear();

    const CutPlan plan = makeCutPlan(doc);
    const int rows = static_cast<int>(plan.tracks.size());
    // Going to zero rows first deletes every old item, so the rows rebuilt below start empty.
    TrackList->setRowCount(0);
    TrackList->setRowCount(rows);
    for (int k = 0; k < rows; ++k) {
        const TrackText& t = texts.track(static_cast<size_t>(k));
        const QString cells[] = {QString::number(k + 1), startText(plan.tracks[static_cast<size_t>(k)].startMs),
                                 qstr(t.title), qstr(t.performer)};
        for (int col = 0; col < 4; ++col) {
            auto* item = new QTableWidgetItem(cells[col]);
            // Without ItemIsEditable these cells can be selected but never edited.
            if (col == NumberColumn || col == StartColumn) {
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            TrackList->setItem(k, col, item);
        }
    }
    // Starts on the first title, so typing edits it at once.
    if (rows > 0)
        TrackList->setCurrentCell(0, TitleColumn);
}

AlbumTexts TitlesDialog::texts() const
{
    // Starting from loaded_ keeps whatever else AlbumTexts holds, and the tracks past the rows
    // shown.
    AlbumTexts t = loaded_;
    t.album = trimmedText(Album->text());
    t.albumArtist = trimmedText(AlbumArtist->text());
    t.date = trimmedText(Date->text());
    t.genre = trimmedText(Genre->text());
    const auto rows = static_cast<size_t>(TrackList->rowCount());
    // The list is only ever grown here. With 12 loaded texts and 10 rows, tracks 10 and 11 keep
    // their loaded texts.
    if (t.tracks.size() < rows)
        t.tracks.resize(rows);
    for (size_t k = 0; k < rows; ++k) {
        const auto cell = [&](int col) {
            const QTableWidgetItem* item = TrackList->item(static_cast<int>(k), col);
            // A cell with no item reads as empty.
            return item ? trimmedText(item->text()) : std::string();
        };
        t.tracks[k] = {cell(TitleColumn), cell(PerformerColumn)};
    }
    // Trailing tracks whose empty() holds are dropped, so the result ends at the last track that
    // has any text.
    while (!t.tracks.empty() && t.tracks.back().empty())
        t.tracks.pop_back();
    return t;
}

void TitlesDialog::pasteTrackList(const std::string& list, int first)
{
    // Text still being typed in a cell reaches its item before the paste writes over the cells.
    commitEditing();
    const std::vector<std::string> titles = titlesFromTrackList(list);
    const int rows = TrackList->rowCount();
    // Keeps first within the rows, and at 0 when there are none: with 10 rows, a first of 15
    // becomes 9.
    first = std::clamp(first, 0, std::max(rows - 1, 0));
    // Nothing parsable, or no tracks: only the note changes; the cells and any earlier sleeve are
    // left as they were.
    if (titles.empty() || rows == 0) {
        Note->setText(QStringLiteral("The clipboard holds no track list: one title a line."));
        return;
    }
    // Only a paste from the first row stands for the whole sleeve; its titles are all kept, even
    // those past the rows.
    if (first == 0) {
        SleeveList sleeve{titles, {}};
        const std::vector<std::optional<double>> lengths = durationsFromTrackList(list);
        // Lengths are kept only when every line has a positive duration; one missing or zero
        // length leaves the sleeve without lengths.
        if (std::all_of(lengths.begin(), lengths.end(), [](const auto& d) { return d && *d > 0; }))
            for (const std::optional<double>& d : lengths)
                sleeve.lengths.push_back(*d);
        pastedSleeve_ = std::move(sleeve);
    }
    // Only the titles that fit are written: 12 titles, 10 rows and first 3 give min(12, 7) = 7.
    const int n = std::min(static_cast<int>(titles.size()), rows - first);
    for (int i = 0; i < n; ++i)
        TrackList->item(first + i, TitleColumn)->setText(qstr(titles[static_cast<size_t>(i)]));
    TrackList->setCurrentCell(first, TitleColumn);

    QString note = n == 1 ? QStringLiteral("Pasted 1 title") : QStringLiteral("Pasted %1 titles").arg(n);
    // With first 0, 12 titles and 10 rows, left is 2 and the note names all 12. With first 3, left
    // 5 reports 5 lines without a track. With first 0, 6 titles and 10 rows, tracks 7 to 10 are
    // reported untitled.
    const int left = static_cast<int>(titles.size()) - n;
    if (left > 0 && first == 0)
        note += QStringLiteral("; the rest wait until the recording is cut into the list's %1 tracks.").arg(titles.size());
    else if (left > 0)
        note += left == 1 ? QStringLiteral("; the list's last line has no track to go to.")
                          : QStringLiteral("; the list's last %1 lines have no track to go to.").arg(left);
    else if (first == 0 && n < rows)
        note += QStringLiteral("; the list has no title for tracks %1 to %2.").arg(n + 1).arg(rows);
    else
        note += QLatin1Char('.');
    Note->setText(note);
}

void TitlesDialog::PasteClick()
{
    // The button always fills from the first row, whatever row is selected.
    pasteTrackList(QGuiApplication::clipboard()->text().toStdString(), 0);
}

void TitlesDialog::commitEditing()
{
    // An editor open on the current cell is told, through the delegate's commitData, to write its
    // text into the item. With no editor open, nothing happens.
    if (QWidget* editor = TrackList->indexWidget(TrackList->currentIndex()))
        emit TrackList->itemDelegate()->commitData(editor);
}

void TitlesDialog::accept()
{
    // Enter pressed while a cell is still being typed in must keep that cell's text.
    commitEditing();
    setTexts(window_.session(), texts(), pastedSleeve_);
    QDialog::accept();
}

bool TitlesDialog::eventFilter(QObject* watched, QEvent* e)
{
    // QKeySequence::Paste follows the platform's paste binding, not only Ctrl+V.
    if (watched == TrackList && e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(e)->matches(QKeySequence::Paste)) {
        // currentRow is -1 when there is no current cell; the paste then starts at row 0.
        const int row = TrackList->currentRow();
        window_.guarded([this, row] {
            pasteTrackList(QGuiApplication::clipboard()->text().toStdString(), std::max(row, 0));
        });
        // Returning true consumes the key, so the table does not handle it too.
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

void TitlesDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Spontaneous shows come from the window system, such as a restore from minimised; only a show
    // by the program places and focuses the dialog again.
    if (!e->spontaneous()) {
        showOverMainWindow(*this, window_);
        TrackList->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace qs::ui
