// The main window's break point files: File > "Export Cue Sheet..." and
// "Import Break Points...", the cue sheet offered beside a recording just
// opened, and the question before break points not saved are left behind
// (closing the window, opening another recording).

#include "ui/TForm1.h"

#include "core/document/BreakPoints.h"
#include "core/document/CutPlan.h"
#include "core/interchange/BreakPointFiles.h"
#include "core/interchange/WholeTextFile.h"
#include "core/text/Paths.h"
#include "session/BreakControls.h"
#include "ui/TitlesDialog.h"

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <filesystem>

namespace qs::ui {

namespace {

constexpr const char* kExportTitle = "Export Cue Sheet";
constexpr const char* kImportTitle = "Import Break Points";
constexpr const char* kBesideTitle = "Load Break Points";
constexpr const char* kSaveTitle = "Save Break Points";

QString qstr(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
QString pathText(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
std::string pathBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

std::string stemOf(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

bool hasExtension(const std::string& path, std::string_view extension)
{
    const std::string name = fileNameOf(path);
    if (name.size() <= extension.size())
        return false;
    for (size_t i = 0; i < extension.size(); ++i) {
        const char c = name[name.size() - extension.size() + i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != extension[i])
            return false;
    }
    return true;
}

// A ".txt" name is a label file, a ".cue" name a cue sheet; any other name is
// what the chosen filter says.
bool writesLabels(const std::string& path, bool labelFilter)
{
    if (hasExtension(path, ".txt"))
        return true;
    if (hasExtension(path, ".cue"))
        return false;
    return labelFilter;
}

struct Answer {
    const char* caption;
    QMessageBox::ButtonRole role;
};
constexpr int kCancelAnswer = 2;

// A question with two answers and Cancel (also Esc and the close box): 0 or 1
// for the answer clicked, kCancelAnswer otherwise. defaultAnswer is the
// button Enter presses. While the box is open, *showing (when given) points
// at it, so that a close asked for meanwhile can dismiss it.
int askTwoOrCancel(QWidget* parent, const char* title, const char* name, const std::string& text, Answer first,
                   Answer second, int defaultAnswer, QMessageBox** showing)
{
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(title), qstr(text), QMessageBox::NoButton, parent);
    box.setObjectName(QString::fromUtf8(name));
    QPushButton* buttons[] = {box.addButton(QString::fromUtf8(first.caption), first.role),
                              box.addButton(QString::fromUtf8(second.caption), second.role),
                              box.addButton(QMessageBox::Cancel)};
    box.setDefaultButton(buttons[defaultAnswer]);
    box.setEscapeButton(buttons[kCancelAnswer]);
    if (showing != nullptr)
        *showing = &box;
    box.exec();
    if (showing != nullptr)
        *showing = nullptr;
    for (int i = 0; i < kCancelAnswer; ++i)
        if (box.clickedButton() == buttons[i])
            return i;
    return kCancelAnswer;
}

std::string counted(size_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

TForm1::BreakSnapshot TForm1::breakSnapshot() const
{
    BreakSnapshot snapshot;
    const Document& doc = session_.doc;
    const int last = lastListed(doc);
    // Second 0 holds no break point, but its offset moves the first track's start.
    if (last >= 0 && offsetOf(doc, 0) != 0)
        snapshot.emplace_back(0, offsetOf(doc, 0));
    for (int second = 1; second <= last; ++second)
        if (hasBreakAt(doc, second))
            snapshot.emplace_back(second, offsetOf(doc, second));
    return snapshot;
}

TForm1::BreakSnapshot TForm1::snapshotOf(const BreakPointImport& imported)
{
    BreakSnapshot snapshot;
    for (const ImportedTime& t : imported.times)
        if (t.at.second > 0 || t.at.offsetMs != 0)
            snapshot.emplace_back(t.at.second, t.at.offsetMs);
    return snapshot;
}

std::string TForm1::besideCuePath() const
{
    const std::string& recording = session_.doc.sourcePath;
    return folderOf(recording) + stemOf(fileNameOf(recording)) + ".cue";
}

bool TForm1::mayLeaveBreakPoints()
{
    if (leaveUnasked_ || lastListed(session_.doc) < 0 ||
        (breakSnapshot() == savedBreaks_ && albumTexts_ == savedTexts_))
        return true;
    const std::string path = besideCuePath();
    const std::string name = fileNameOf(path);
    std::string text = "Save the break points as " + name + " beside the recording?";
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
        text += "\n\nThe " + name + " there now is replaced.";
    switch (chooseSave(text)) {
    case SaveChoice::Discard: return true;
    case SaveChoice::Cancel: return false;
    case SaveChoice::Save: break;
    }
    return writeBreakPoints(path, false, kSaveTitle);
}

bool TForm1::writeBreakPoints(const std::string& path, bool labels, const char* title)
{
    Document& doc = session_.doc;
    std::error_code ec;
    if (path == doc.sourcePath || std::filesystem::equivalent(path, doc.sourcePath, ec)) {
        showMessage(path + " is the recording itself: Quillstone never writes over it.", title, MessageIcon::Warning);
        return false;
    }
    rebuildTrackTable(doc);
    // A file that names an empty track would not read back: refused as a split is.
    if (const CutPlan plan = makeCutPlan(doc); !plan.ok()) {
        showMessage(plan.refusal, title, MessageIcon::Warning);
        return false;
    }
    std::string text;
    if (labels) {
        text = labelFileText(doc, albumTexts_.tracks);
    } else {
        CueSheetText cue = cueSheetText(doc, albumTexts_);
        if (!cue.ok()) {
            showMessage(cue.refusal + " A label file (.txt) has no such limit.", title, MessageIcon::Warning);
            return false;
        }
        text = std::move(cue.text);
    }
    if (const std::string why = writeFileAtomically(path, text); !why.empty()) {
        showMessage(std::string("Can not write the ") + (labels ? "label file " : "cue sheet ") + path + ": " + why,
                    title, MessageIcon::Warning);
        return false;
    }
    markSaved(breakSnapshot());
    return true;
}

void TForm1::markSaved(BreakSnapshot breaks)
{
    savedBreaks_ = std::move(breaks);
    savedTexts_ = albumTexts_;
}

std::optional<BreakPointImport> TForm1::readBreakPoints(const std::string& path, const char* title)
{
    const TextFile file = readBreakPointFile(path);
    std::string error = file.error;
    BreakPointImport imported;
    if (file.ok()) {
        imported = importBreakPoints(file.text, session_.doc);
        error = imported.error;
    }
    if (!error.empty()) {
        showMessage("Can not import " + path + ": " + error, title, MessageIcon::Warning);
        return std::nullopt;
    }
    return imported;
}

void TForm1::offerBesideCue()
{
    const std::string path = besideCuePath();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return;
    if (!askYesNo(fileNameOf(path) + " lies beside the recording. Load the break points it holds?", kBesideTitle))
        return;
    const std::optional<BreakPointImport> imported = readBreakPoints(path, kBesideTitle);
    if (!imported)
        return;
    // Just opened: there are no break points to replace.
    applyImport(session_.doc, *imported);
    albumTexts_ = imported->albumTexts();
    markSaved(snapshotOf(*imported));
    redrawBreakPoints(session_);
}

void TForm1::ExportCueClick()
{
    if (session_.loading || session_.generating || lastListed(session_.doc) < 0)
        return;
    const std::optional<ExportAnswer> answer = chooseExportFile(besideCuePath());
    if (!answer || answer->path.empty())
        return;
    writeBreakPoints(answer->path, writesLabels(answer->path, answer->labelFilter), kExportTitle);
}

void TForm1::ImportBreaksClick()
{
    if (session_.loading || session_.generating || lastListed(session_.doc) < 0)
        return;
    const std::optional<std::string> path = chooseImportFile();
    if (!path || path->empty())
        return;
    const std::optional<BreakPointImport> imported = readBreakPoints(*path, kImportTitle);
    if (!imported)
        return;
    Document& doc = session_.doc;
    ImportChoice choice = ImportChoice::Replace;
    if (doc.breakCount > 0) {
        const BreakSnapshot snapshot = snapshotOf(*imported);
        // A time on second 0 moves the first track's start: no break point.
        const auto theirs = static_cast<size_t>(
            std::count_if(snapshot.begin(), snapshot.end(), [](const auto& b) { return b.first > 0; }));
        const std::string text = "The recording has " + counted(static_cast<size_t>(doc.breakCount), "break point", "break points") +
                                 " already. Replace " + (doc.breakCount == 1 ? "it" : "them") + " with the " +
                                 counted(theirs, "break point", "break points") + " of " + fileNameOf(*path) +
                                 ", or add those to " + (doc.breakCount == 1 ? "it" : "them") + "?";
        choice = chooseImport(text);
        if (choice == ImportChoice::Cancel)
            return;
    }
    if (choice == ImportChoice::Replace) {
        applyImport(doc, *imported);
        // What the file does not say stays as it was: a list of bare times
        // leaves the titles typed, a label file the album's texts.
        const AlbumTexts theirs = imported->albumTexts();
        bool titled = false;
        for (const TrackText& t : theirs.tracks)
            titled = titled || !t.empty();
        if (titled)
            albumTexts_.tracks = theirs.tracks;
        for (auto [mine, given] : {std::pair{&albumTexts_.album, &theirs.album},
                                   std::pair{&albumTexts_.albumArtist, &theirs.albumArtist},
                                   std::pair{&albumTexts_.date, &theirs.date}, std::pair{&albumTexts_.genre, &theirs.genre}})
            if (!given->empty())
                *mine = *given;
    } else {
        const ImportAdded added = addImport(doc, *imported, albumTexts_);
        if (!added.ok()) {
            showMessage("Can not add the break points of " + *path + ": " + added.refusal, kImportTitle,
                        MessageIcon::Warning);
            return;
        }
    }
    markSaved(snapshotOf(*imported));
    redrawBreakPoints(session_);
}

void TForm1::TitlesEntryClick()
{
    if (session_.loading || session_.generating || lastListed(session_.doc) < 0)
        return;
    titles_->load(session_.doc, albumTexts_);
    titles_->show();
    titles_->raise();
    titles_->activateWindow();
}

void TForm1::closeUnasked()
{
    leaveUnasked_ = true;
    if (leaveBox_ != nullptr) {
        // The question waits in a loop of its own: it ends as "Cancel", and
        // the close comes once the handler that asked has returned.
        leaveBox_->reject();
        QTimer::singleShot(0, this, [this] { close(); });
        return;
    }
    close();
}

std::optional<TForm1::ExportAnswer> TForm1::chooseExportFile(const std::string& suggested)
{
    if (exportFileChooser)
        return exportFileChooser(suggested);
    const QString cueFilter = QStringLiteral("Cue sheet (*.cue)");
    const QString labelFilter = QStringLiteral("Label file (*.txt)");
    QFileDialog dialog(this, QString::fromUtf8(kExportTitle));
    dialog.setObjectName(QStringLiteral("ExportDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({cueFilter, labelFilter});
    dialog.setDefaultSuffix(QStringLiteral("cue"));
    // The dialog gives a typed name the chosen filter's extension; a name
    // without one gets it here.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, labelFilter](const QString& filter) {
        dialog.setDefaultSuffix(filter == labelFilter ? QStringLiteral("txt") : QStringLiteral("cue"));
    });
    dialog.setDirectory(pathText(folderOf(suggested)));
    dialog.selectFile(pathText(fileNameOf(suggested)));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return ExportAnswer{pathBytes(dialog.selectedFiles().constFirst()), dialog.selectedNameFilter() == labelFilter};
}

std::optional<std::string> TForm1::chooseImportFile()
{
    if (importFileChooser)
        return importFileChooser();
    QFileDialog dialog(this, QString::fromUtf8(kImportTitle), pathText(session_.doc.sourceFolder),
                       QStringLiteral("Cue sheets and label files (*.cue *.txt);;All files (*)"));
    dialog.setObjectName(QStringLiteral("ImportDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return pathBytes(dialog.selectedFiles().constFirst());
}

TForm1::ImportChoice TForm1::chooseImport(const std::string& text)
{
    if (askImport)
        return askImport(text);
    const int answer = askTwoOrCancel(this, kImportTitle, "ImportBox", text, {"&Replace them", QMessageBox::AcceptRole},
                                      {"&Add to them", QMessageBox::AcceptRole}, kCancelAnswer, nullptr);
    return answer == 0 ? ImportChoice::Replace : answer == 1 ? ImportChoice::Add : ImportChoice::Cancel;
}

TForm1::SaveChoice TForm1::chooseSave(const std::string& text)
{
    if (askSave)
        return askSave(text);
    const int answer = askTwoOrCancel(this, kSaveTitle, "SaveBox", text, {"&Save", QMessageBox::AcceptRole},
                                      {"&Discard", QMessageBox::DestructiveRole}, 0, &leaveBox_);
    return answer == 0 ? SaveChoice::Save : answer == 1 ? SaveChoice::Discard : SaveChoice::Cancel;
}

} // namespace qs::ui
