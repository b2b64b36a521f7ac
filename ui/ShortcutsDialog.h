#pragma once
// Help > "Keyboard Shortcuts": every key the window, its lists and its
// dialogs take, a row each in a table that scrolls, grouped under italic
// headings: the rows of the key map (ui/KeyMap.h), which also binds them.
// Resizable, and first shown no larger than the screen's free area, so that
// the list and its Close button are always within reach on a 768-pixel
// screen. Shown without waiting: the user may keep it open beside the window.

#include <QDialog>

class QPushButton;
class QTableWidget;

namespace qs::ui {

class ShortcutsDialog : public QDialog {
    Q_OBJECT

public:
    explicit ShortcutsDialog(QWidget* parent);

    enum Column { KeyColumn, WhatColumn };
    QTableWidget* Table;
    QPushButton* CloseButton;

    // Sized to fit the free area of window's screen and placed over the
    // middle of window, held within that area; before it is shown.
    void fitOver(const QWidget& window);
};

} // namespace qs::ui
