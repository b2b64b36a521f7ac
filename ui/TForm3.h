#pragma once
// The output folder dialog. It holds outputFolder, the folder that receives
// the track files, which always ends in exactly one "/". A mount-point picker
// (the volumes the system lists, "/" and the home folder among them) jumps the
// directory tree to a volume; a path field shows the tree's current folder and
// takes a typed one; "New Folder" makes a folder inside the current one, or
// inside the folder typed in the field. "Ok" takes a path typed in the field
// when it names a folder, offers to make it when nothing is there ("Make the
// folder ...?"), and refuses it in words, staying open, otherwise; else it
// takes the tree's current folder. The picker
// changes the folder only when the user picks an entry from its list.
// Shown without waiting; the main window is disabled while it is visible.

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>
#include <string>

class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace qs {
class Surface;
}

namespace qs::ui {

class TForm3 : public QDialog {
    Q_OBJECT

public:
    // main is the main window: Label15 shows the chosen folder, and the window
    // is enabled again and brought to the front when this dialog closes. The
    // dialog stays above mainWindow and opens centred on it.
    TForm3(Surface& main, QWidget& mainWindow);

    QComboBox* DriveComboBox1;
    QLineEdit* PathEdit1;
    QLabel* PathHint1; // why a typed path was refused; hidden otherwise
    QTreeView* DirectoryListBox1;
    QPushButton* NewFolderButton1;
    QPushButton* Button1; // "Ok"
    QPushButton* Button2; // "Cancel"

    const std::string& outputFolder() const { return outputFolder_; }
    // Open's pre-setting: the folder (ending in "/") becomes outputFolder and
    // the dialog will next open there.
    void preset(const std::string& folder);
    // The folder the tree shows as current: what "Ok" would take.
    QString currentDirectory() const { return currentDir_; }
    // Points the tree at a folder, as the user's browsing would.
    void browseTo(const QString& dir);

    void DriveComboBox1Change();
    // Enter in the path field: browses to the typed folder, or says why not
    // and changes nothing; when the field names the folder shown already, it
    // is "Ok".
    void PathEdit1Enter();
    void NewFolderButton1Click();
    void Button1Click();
    // "Cancel", Esc and the close box: hide, nothing changes.
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The volume picker, the path field and its hint.
    void buildPathControls();
    // The folder tree over the file system model.
    void buildTree();
    void buildButtons();
    void buildLayout();
    void fillVolumes();
    // Points the tree at currentDir_, leaving currentDir_ as it is.
    void showCurrentDirectory();
    // The user moved in the tree: dir becomes current and the path field
    // follows.
    void followTree(const QString& dir);
    void showPath();
    void refusePath(const QString& why);
    // The field holds something other than the folder shown.
    bool pathEdited() const;
    // The folder the path field names (a relative path taken from the folder
    // shown); nothing, with the refusal shown, when it names none.
    std::optional<QString> typedFolder();
    void closeAndReturn();

    Surface& main_;
    QWidget& mainWindow_;
    QFileSystemModel* dirs_;
    QString currentDir_ = QStringLiteral("/");
    // Inside a change the model makes by itself (rows taken away, re-sorting).
    int modelMoving_ = 0;
    // Inside showCurrentDirectory, moving the tree to currentDir_.
    bool steering_ = false;
    std::string outputFolder_;
};

} // namespace qs::ui
