#include "ui/TForm5.h"

#include "core/Version.h"
#include "session/Surface.h"
#include "ui/Fonts.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>

#include <algorithm>

namespace qs::ui {

void showOverMainWindow(QWidget& dialog, QWidget& mainWindow)
{
    // The transient parent is a property of the native windows, which exist
    // only once shown: the main window's may not at construction. Without it
    // the window manager stacks the two independently.
    dialog.winId();
    if (QWindow* main = mainWindow.windowHandle())
        dialog.windowHandle()->setTransientParent(main);

    // A layout not yet run would leave the size of the last showing.
    if (QLayout* l = dialog.layout())
        l->activate();
    const QRect over = mainWindow.frameGeometry();
    QRect frame = dialog.frameGeometry();
    frame.moveCenter(over.center());
    const QScreen* screen = QGuiApplication::screenAt(over.center());
    if (!screen)
        screen = mainWindow.screen();
    if (screen) {
        // Within the free area; a dialog larger than it keeps its title bar
        // (top left) reachable.
        const QRect room = screen->availableGeometry();
        frame.moveLeft(std::max(room.left(), std::min(frame.left(), room.right() + 1 - frame.width())));
        frame.moveTop(std::max(room.top(), std::min(frame.top(), room.bottom() + 1 - frame.height())));
    }
    dialog.move(frame.topLeft());
}

TForm5::TForm5(Surface& main, QWidget& mainWindow) : QDialog(nullptr), main_(main), mainWindow_(mainWindow)
{
    setObjectName(QStringLiteral("Form5"));
    // A plain dialog: title and close box, nothing to minimise or maximise.
    // The hints are set explicitly (CustomizeWindowHint), so the window
    // manager is told there are no such functions rather than left to guess.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(windowFont());
    setFixedSize(394, 227);

    Label1 = new QLabel(QStringLiteral("Quillstone Version %1").arg(QString::fromUtf8(kVersion)), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(arial(16, true, true));
    Label1->move(32, 16);
    Label1->adjustSize();

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setFont(arial(13));
    Button1->setGeometry(160, 184, 89, 25);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &TForm5::Button1Click);
}

void TForm5::showEvent(QShowEvent* e)
{
    main_.setEnabled(ControlId::Form1, false);
    setWindowTitle(QStringLiteral("About"));
    Label1->setText(QStringLiteral("Quillstone Version %1").arg(QString::fromUtf8(kVersion)));
    Label1->adjustSize();
    QDialog::showEvent(e);
    // Not when the window manager restores it: the user may have moved it.
    if (!e->spontaneous())
        showOverMainWindow(*this, mainWindow_);
}

void TForm5::Button1Click()
{
    hide();
    main_.setEnabled(ControlId::Form1, true);
}

void TForm5::reject() { Button1Click(); }

} // namespace qs::ui
