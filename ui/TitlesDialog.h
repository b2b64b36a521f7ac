#pragma once
// Tracks > "Titles...": the title and performer of each track and the
// album's texts, typed or pasted from a track list, kept in the main
// window's AlbumTexts on "OK".
//
// One row a track of the recording as its break points cut it now: its
// number and start, then the title and performer to edit. The texts stay
// with their cuts (session/TrackTexts.h); texts kept for tracks past the
// last one shown stay as they are.
//
// "Paste Track List" takes the clipboard's text, one track a line ("1. Title
// 3:45", "01 - Title (3:45)", "Title"), and fills the titles from the first
// track on; Ctrl+V on the list does the same from the current row on. A
// list pasted from the first track on is also the sleeve's list "OK" keeps
// (Session::sleeve): its titles for tracks not cut yet and, when every line
// ends in one, its lengths for Find Tracks.
//
// Modal: the break points cannot change under it. Enter is "OK" (once a cell
// being typed in is done), Esc "Cancel".

#include "core/document/Document.h"
#include "core/text/AlbumTexts.h"
#include "session/EditHistory.h" // SleeveList

#include <QDialog>

#include <optional>
#include <string>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace qs::ui {

class TForm1;

class TitlesDialog : public QDialog {
    Q_OBJECT

public:
    // The list's columns.
    enum Column { NumberColumn, StartColumn, TitleColumn, PerformerColumn };

    explicit TitlesDialog(TForm1& window);

    QLineEdit* Album;
    QLineEdit* AlbumArtist;
    QLineEdit* Date;
    QLineEdit* Genre;
    QTableWidget* TrackList;
    QPushButton* PasteButton;
    QLabel* Note; // what a paste did
    QPushButton* OkButton;
    QPushButton* CancelButton;

    // Shows the tracks of doc (its track table rebuilt) with texts.
    void load(const Document& doc, const AlbumTexts& texts);
    // The texts as the controls show them, with the texts past the tracks
    // shown as they were loaded.
    AlbumTexts texts() const;
    // Fills the titles from a track list, from row first on, and says in
    // Note what it did.
    void pasteTrackList(const std::string& list, int first);
    void PasteClick();
    // Stores the texts in the main window.
    void accept() override;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The album's fields, the track list and the buttons (returned: laid out below the rest).
    QDialogButtonBox* buildControls();
    void buildLayout(QDialogButtonBox* buttons);
    // A cell being typed in keeps its text until the editor closes.
    void commitEditing();

    TForm1& window_;
    AlbumTexts loaded_;
    // A whole track list pasted from the first track on: the sleeve's list
    // "OK" keeps with the texts, for Find Tracks' lengths.
    std::optional<SleeveList> pastedSleeve_;
};

} // namespace qs::ui
