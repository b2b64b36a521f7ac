#pragma once
// The About dialog: the program's name and version. Shown without waiting; the
// main window is disabled while it is visible, as if it were modal.

#include <QDialog>

class QLabel;
class QPushButton;

namespace qs {
class Surface;
}

namespace qs::ui {

class TForm5 : public QDialog {
    Q_OBJECT

public:
    // main is the main window's surface, disabled while this dialog shows.
    explicit TForm5(Surface& main);

    QLabel* Label1;
    QPushButton* Button1; // "OK"

    void Button1Click();
    // Hides the dialog and enables the main window: OK, Esc and the close box.
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    Surface& main_;
};

} // namespace qs::ui
