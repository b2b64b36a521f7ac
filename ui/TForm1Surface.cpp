// The main window as the Surface the session's handlers write to: labels,
// enable states, grids, sliders, the progress bar, the timer, and the
// questions and file requests, which go to the dialogs set.

#include "ui/TForm1.h"

#include "session/OpenReload.h"
#include "ui/StringGridView.h"
#include "ui/TForm3.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>

namespace qs::ui {

namespace {
QString qstr(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A label's text as the logic set it, before any eliding.
constexpr const char* kWholeText = "wholeText";

} // namespace

QLabel* TForm1::label(LabelId id) const
{
    switch (id) {
    case LabelId::Label2: return Label2;
    case LabelId::Label5: return Label5;
    case LabelId::Label6: return Label6;
    case LabelId::Label8: return Label8;
    case LabelId::Label9: return Label9;
    case LabelId::Label11: return Label11;
    case LabelId::Label12: return Label12;
    case LabelId::Label15: return Label15;
    }
    return Label2;
}

QWidget* TForm1::control(ControlId id) const
{
    switch (id) {
    case ControlId::Button1: return Button1;
    case ControlId::Button2: return Button2;
    case ControlId::Button3: return Button3;
    case ControlId::Button4: return Button4;
    case ControlId::Button5: return Button5;
    case ControlId::Button6: return Button6;
    case ControlId::Button7: return Button7;
    case ControlId::Button8: return Button8;
    case ControlId::Button9: return Button9;
    case ControlId::Button10: return Button10;
    case ControlId::TrackBar1: return TrackBar1;
    case ControlId::TrackBar2: return TrackBar2;
    case ControlId::StringGrid1: return StringGrid1;
    case ControlId::StringGrid2: return StringGrid2;
    case ControlId::Open1:
    case ControlId::Form1: break;
    }
    return nullptr;
}

StringGridView* TForm1::grid(GridId id) const { return id == GridId::StringGrid1 ? StringGrid1 : StringGrid2; }
QSlider* TForm1::slider(SliderId id) const { return id == SliderId::TrackBar1 ? TrackBar1 : TrackBar2; }

void TForm1::setLabelText(LabelId id, std::string_view text)
{
    QLabel* l = label(id);
    const QString whole = qstr(text);
    l->setProperty(kWholeText, whole);
    if (id == LabelId::Label11) {
        // The track's name (or what a stop left) ends before "Time from
        // Previous Break:": shortened there, the whole of it on hover. A
        // stop's summary ("Stopped: 12 of 13 whole; track 1 not written")
        // keeps its count, the part a glance needs; a name keeps both ends.
        const int room = Label4->x() - l->x() - 6;
        const QFontMetrics metrics = l->fontMetrics();
        QString shown = whole;
        if (metrics.horizontalAdvance(whole) > room) {
            const qsizetype clause = whole.indexOf(QLatin1String("; "));
            if (clause > 0) {
                // "Stopped: 12 of 13 whole", "Stopped: 12 of 13", "Stopped: 12/13".
                QString count = whole.left(clause);
                if (metrics.horizontalAdvance(count) > room && count.endsWith(QLatin1String(" whole")))
                    count.chop(6);
                if (metrics.horizontalAdvance(count) > room)
                    count.replace(QLatin1String(" of "), QLatin1String("/"));
                shown = metrics.elidedText(count, Qt::ElideRight, room);
            } else {
                shown = metrics.elidedText(whole, Qt::ElideMiddle, room);
            }
        }
        l->setText(shown);
        l->setToolTip(shown == whole ? QString() : whole);
        l->adjustSize();
        return;
    }
    l->setText(whole);
    l->adjustSize();
    // A long folder runs under the seconds grid: the whole of it on hover.
    if (id == LabelId::Label15)
        l->setToolTip(whole);
}

std::string TForm1::labelText(LabelId id) const
{
    const QVariant whole = label(id)->property(kWholeText);
    return (whole.isValid() ? whole.toString() : label(id)->text()).toStdString();
}
void TForm1::setLabelVisible(LabelId id, bool visible) { label(id)->setVisible(visible); }
bool TForm1::labelVisible(LabelId id) const { return !label(id)->isHidden(); }

void TForm1::setEnabled(ControlId id, bool enabled)
{
    if (const auto held = held_.find(id); held != held_.end()) {
        held->second = enabled;
        return;
    }
    if (id == ControlId::Open1)
        Open1->setEnabled(enabled);
    else if (id == ControlId::Form1)
        QWidget::setEnabled(enabled);
    else
        control(id)->setEnabled(enabled);
}

bool TForm1::isEnabled(ControlId id) const
{
    if (id == ControlId::Open1)
        return Open1->isEnabled();
    if (id == ControlId::Form1)
        return QWidget::isEnabled();
    // The control's own state, whether or not the whole window is disabled.
    return control(id)->isEnabledTo(this);
}

void TForm1::setRowCount(GridId id, int rows) { grid(id)->setRowCount(rows); }
int TForm1::rowCount(GridId id) const { return grid(id)->cells().rowCount(); }
void TForm1::setCell(GridId id, int col, int row, std::string_view text) { grid(id)->cells().setCell(col, row, text); }
std::string TForm1::cell(GridId id, int col, int row) const { return grid(id)->cells().cells().cell(col, row); }
int TForm1::currentRow(GridId id) const { return grid(id)->currentRow(); }

void TForm1::setCurrentRow(GridId id, int row) { grid(id)->setCurrentRow(row); }

void TForm1::selectRowQuietly(GridId id, int row) { grid(id)->selectRowQuietly(row); }

// The logic's own settings: the change handlers are for the user's moves.
void TForm1::setSliderRange(SliderId id, int min, int max, int pageSize)
{
    QSlider* s = slider(id);
    const QSignalBlocker quiet(s);
    s->setRange(min, max);
    s->setPageStep(pageSize);
}

void TForm1::setSliderPosition(SliderId id, int position)
{
    QSlider* s = slider(id);
    const QSignalBlocker quiet(s);
    s->setValue(position);
}

int TForm1::sliderPosition(SliderId id) const { return slider(id)->value(); }

void TForm1::setProgressRange(int min, int max)
{
    progressMin_ = min;
    progressMax_ = max;
    // An empty range would turn the bar into a busy indicator.
    ProgressBar1->setRange(min, std::max(max, min + 1));
    setProgressPosition(ProgressBar1->value());
}

void TForm1::setProgressPosition(int position)
{
    ProgressBar1->setValue(std::clamp(position, progressMin_, std::max(progressMin_, progressMax_)));
}

int TForm1::progressPosition() const { return ProgressBar1->value(); }

void TForm1::setTimerInterval(int ms) { Timer1.setInterval(ms); }

void TForm1::setTimerEnabled(bool on)
{
    if (!on)
        Timer1.stop();
    else if (!Timer1.isActive())
        Timer1.start();
}

bool TForm1::timerEnabled() const { return Timer1.isActive(); }

void TForm1::showMessage(std::string_view text, std::string_view title, MessageIcon icon)
{
    dialogs_->showMessage(text, title, icon);
}

Choice TForm1::ask(const Question& question) { return dialogs_->ask(question); }

std::optional<std::string> TForm1::chooseOpenFile(const FileRequest& request)
{
    if (request.dialogName == kOpenDialogName && !openAnswers_.empty()) {
        std::string answer = std::move(openAnswers_.front());
        openAnswers_.pop_front();
        return answer;
    }
    return dialogs_->chooseOpenFile(request);
}

std::optional<ChosenFile> TForm1::chooseSaveFile(const FileRequest& request) { return dialogs_->chooseSaveFile(request); }

std::optional<std::string> TForm1::chooseFolderName(const std::string& inFolder)
{
    return dialogs_->chooseFolderName(inFolder);
}

void TForm1::presetOutputFolder(const std::string& folder) { form3_->preset(folder); }
std::string TForm1::outputFolder() const { return form3_->outputFolder(); }

void TForm1::post(std::function<void()> fn)
{
    // The inbox is a child, deleted after the session's runner has joined
    // its thread: a job's events outlive nothing.
    inbox_->deliver([this, fn = std::move(fn)] { guarded(fn); });
}

} // namespace qs::ui
