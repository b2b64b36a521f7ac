#include "ui/TForm5.h"

#include "core/Surface.h"
#include "core/Version.h"
#include "ui/Fonts.h"

#include <QLabel>
#include <QPushButton>

namespace qs::ui {

TForm5::TForm5(Surface& main) : QDialog(nullptr), main_(main)
{
    setObjectName(QStringLiteral("Form5"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(windowFont());
    setFixedSize(394, 227);
    move(13, 206);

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
}

void TForm5::Button1Click()
{
    hide();
    main_.setEnabled(ControlId::Form1, true);
}

void TForm5::reject() { Button1Click(); }

} // namespace qs::ui
