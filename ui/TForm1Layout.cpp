// The main window's client area: every control at its designed place, in
// its designed font, and the tab order through them.

#include "ui/TForm1.h"

#include "ui/Fonts.h"
#include "ui/StringGridView.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>

#include <algorithm>

namespace qs::ui {

namespace {
constexpr int kClientWidth = 544;
constexpr int kClientHeight = 523;

} // namespace

int readableTickInterval(int range, int widthPx)
{
    // Ticks at least 4 px apart, on a round step (1, 2, 5, 10, 20, 50, ...).
    constexpr int kMinSpacing = 4;
    const int most = std::max(1, widthPx / kMinSpacing);
    for (int step = 1;; step *= 10)
        for (const int m : {1, 2, 5})
            if (range / (step * m) <= most)
                return step * m;
}

namespace {

// Every control lies on the client area at its designed place.
QPushButton* makeButton(QWidget* client, const char* name, const char* caption, QRect at, const QFont& font)
{
    auto* b = new QPushButton(QString::fromUtf8(caption), client);
    b->setObjectName(QString::fromUtf8(name));
    b->setFont(font);
    b->setGeometry(at);
    b->setAutoDefault(false);
    return b;
}

// A label's text as the logic set it, before any eliding.
// Labels size themselves to their text; only their top-left corner is fixed.
// They lie beneath every other control: a long folder or file text runs
// under a button, never over it.

QLabel* makeLabel(QWidget* client, const char* name, const char* caption, QPoint at, const QFont& font)
{
    auto* l = new QLabel(QString::fromUtf8(caption), client);
    l->setObjectName(QString::fromUtf8(name));
    l->setFont(font);
    l->move(at);
    l->adjustSize();
    l->lower();
    return l;
}

QSlider* makeSlider(QWidget* client, const char* name, QRect at, int min, int max, int page)
{
    auto* s = new QSlider(Qt::Horizontal, client);
    s->setObjectName(QString::fromUtf8(name));
    s->setGeometry(at);
    s->setRange(min, max);
    s->setPageStep(page);
    s->setTickPosition(QSlider::TicksBelow);
    s->setTickInterval(readableTickInterval(max - min, at.width()));
    return s;
}

} // namespace

void TForm1::buildControls()
{
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(client);
    buildLabels(client);
    buildButtons(client);
    buildSlidersAndGrids(client);
    Timer1.setObjectName(QStringLiteral("Timer1"));

    // The progress bar takes no focus, so the chain goes from TrackBar1 to Button1.
    const QWidget* order[] = {TrackBar1, Button1, Button2, Button3, StringGrid1, Button4, TrackBar2,
                              Button5, StringGrid2, Button6, Button7, Button8, Button9, Button10};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(const_cast<QWidget*>(order[i - 1]), const_cast<QWidget*>(order[i]));
}

void TForm1::buildLabels(QWidget* client)
{
    const QFont plain = arial(12);
    const QFont own = windowFont();
    Label1 = makeLabel(client, "Label1", "Zero Level", {16, 88}, plain);
    // Clear of the slider's right end (233), before "Re-load" (272).
    Label2 = makeLabel(client, "Label2", "Label2", {237, 86}, plain);
    Label3 = makeLabel(client, "Label3", "Number of Break Point: ", {16, 168}, plain);
    Label4 = makeLabel(client, "Label4", "Time from Previous Break:", {336, 40}, plain);
    Label5 = makeLabel(client, "Label5", "0", {157, 168}, plain);
    Label6 = makeLabel(client, "Label6", "00:00:00", {440, 56}, arial(16, true, true));
    Label7 = makeLabel(client, "Label7", "Directry to Generate files: ", {16, 192}, plain);
    Label8 = makeLabel(client, "Label8", "Writing ...", {160, 40}, plain);
    Label9 = makeLabel(client, "Label9", "File is not opened", {24, 392}, plain);
    Label10 = makeLabel(client, "Label10", "File Details", {24, 376}, arial(12, true));
    Label11 = makeLabel(client, "Label11", "", {232, 40}, own);
    Label12 = makeLabel(client, "Label12", "00:00:00", {440, 8}, arial(19, false, true));
    Label13 = makeLabel(client, "Label13", "Offset", {16, 136}, plain);
    Label14 = makeLabel(client, "Label14", "Current Position:", {336, 0}, plain);
    Label15 = makeLabel(client, "Label15", "", {32, 208}, own);
}

void TForm1::buildButtons(QWidget* client)
{
    const QFont narrow = arialNarrow(12);
    const QFont plain = arial(12);
    Button1 = makeButton(client, "Button1", "Play", {8, 8, 49, 25}, narrow);
    Button2 = makeButton(client, "Button2", "Stop", {64, 8, 49, 25}, narrow);
    Button3 = makeButton(client, "Button3", "Generate Files", {16, 224, 97, 25}, plain);
    Button4 = makeButton(client, "Button4", "Re-load", {272, 80, 73, 25}, narrow);
    Button5 = makeButton(client, "Button5", "Clear Offset", {272, 128, 73, 25}, plain);
    Button6 = makeButton(client, "Button6", "Play to break", {8, 48, 81, 25}, narrow);
    Button7 = makeButton(client, "Button7", "P", {96, 48, 25, 25}, narrow);
    Button8 = makeButton(client, "Button8", "N", {128, 48, 25, 25}, narrow);
    Button9 = makeButton(client, "Button9", "Change Dir", {272, 184, 73, 25}, plain);
    Button10 = makeButton(client, "Button10", "Break", {272, 440, 73, 25}, plain);
}

void TForm1::buildSlidersAndGrids(QWidget* client)
{
    const QFont plain = arial(12);
    TrackBar1 = makeSlider(client, "TrackBar1", {80, 80, 153, 33}, 0, 2000, 20);
    TrackBar2 = makeSlider(client, "TrackBar2", {88, 128, 145, 25}, -500, 500, 10);
    ProgressBar1 = new QProgressBar(client);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(136, 24, 169, 9);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);

    // Each grid as wide as its columns and a scroll bar.
    StringGrid1 = new StringGridView(true, client);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setFont(plain);
    StringGrid1->setColumnWidths({55, 21, 50, 19});
    StringGrid1->setGeometry(360, 80, 55 + 21 + 50 + 19 + 20, 420);
    StringGrid1->setPopupMenu(PopupMenu1);
    StringGrid2 = new StringGridView(false, client);
    StringGrid2->setObjectName(QStringLiteral("StringGrid2"));
    StringGrid2->setFont(plain);
    StringGrid2->setColumnWidths({80, 59, 62, 60});
    StringGrid2->cells().setWholeTextTips(0);
    StringGrid2->setGeometry(16, 256, 80 + 59 + 62 + 60 + 20, 120);
}

} // namespace qs::ui
