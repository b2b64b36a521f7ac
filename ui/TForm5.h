#pragma once
// The About dialog: the program's name and version. Shown without waiting; the
// main window is disabled while it is visible, as if it were modal.

#include <QDialog>

class QLabel;
class QPushButton;
class QWidget;

namespace qs {
class Surface;
}

namespace qs::ui {

// The dialogs have no parent widget, so that they stay enabled while the main
// window is disabled. Called as a dialog is shown (from its showEvent), this
// makes it transient for the main window, so that the window manager keeps it
// above that window (a click on the greyed main window must not bury it), and
// centres it on the main window, held inside the screen's free area.
void showOverMainWindow(QWidget& dialog, QWidget& mainWindow);

class TForm5 : public QDialog {
    Q_OBJECT

public:
    // main is the main window's surface, disabled while this dialog shows;
    // mainWindow is the same window as a widget, which the dialog stays above.
    TForm5(Surface& main, QWidget& mainWindow);

    QLabel* Label1;
    QPushButton* Button1; // "OK"

    void Button1Click();
    // Hides the dialog and enables the main window: OK, Esc and the close box.
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    Surface& main_;
    QWidget& mainWindow_;
};

} // namespace qs::ui
