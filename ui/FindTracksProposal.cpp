// Find Tracks' proposal: the list of proposed tracks, the marks over the
// seconds grid and the waveform's dashed cuts, "Apply", and a row's second
// selected.

#include "core/analysis/FinderTexts.h"
#include "core/document/BreakPoints.h"
#include "core/document/CutPlan.h"
#include "session/ApplyProposal.h"
#include "session/SecondSelection.h"
#include "session/Session.h"
#include "ui/FindTracksDialog.h"
#include "ui/FindTracksTexts.h"
#include "ui/StringGridView.h"
#include "ui/TForm1.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <cmath>
#include <map>

namespace qs::ui {

using namespace findtracks;

double FindTracksDialog::planSeconds(double cut) const
{
    const int rate = static_cast<int>(session_.doc.waveInfo.samplesPerSec);
    if (rate <= 0)
        return cut;
    const BreakAt at = cutToBreak(cut);
    return static_cast<double>(cutFrame(at.second, at.offsetMs, rate)) / rate;
}

void FindTracksDialog::fillRows(const FinderResult& found, double audioSeconds)
{
    const int tracks = static_cast<int>(cuts_.size()) + 1;
    // The sleeve's comparison only when every track of the proposal has one
    // (a cut off the listed seconds would shift them).
    const bool sleeve = found.lengths.size() == static_cast<size_t>(tracks);
    CutList->setColumnHidden(SleeveColumn, !sleeve);
    CutList->setRowCount(0);
    CutList->setRowCount(tracks);
    for (int k = 0; k < tracks; ++k) {
        // Where the cut plan will put the cuts once applied: each on its
        // second's frame plus the offset, the last track to the end.
        const double start = k == 0 ? 0.0 : planSeconds(cuts_[static_cast<size_t>(k - 1)].time);
        const double end = k + 1 < tracks ? planSeconds(cuts_[static_cast<size_t>(k)].time) : audioSeconds;
        const double length = end - start;
        QString cells[ColumnCount] = {QString::number(k + 1), cutTimeText(start)};
        if (k > 0) {
            const ProposedCut& c = cuts_[static_cast<size_t>(k - 1)];
            cells[GapFromColumn] = cutTimeText(c.gapStart);
            cells[GapToColumn] = cutTimeText(c.gapEnd);
            cells[GapLengthColumn] = QString::number(c.gapEnd - c.gapStart, 'f', 3);
            cells[GapLevelColumn] = dbText(c.levelDb);
            cells[KindColumn] = c.kind == CutKind::Gap ? QStringLiteral("gap") : QStringLiteral("valley");
        } else {
            cells[KindColumn] = QStringLiteral("start");
        }
        cells[LengthColumn] = qstr(lengthText(length));
        bool differs = false;
        if (sleeve) {
            const TrackLength& t = found.lengths[static_cast<size_t>(k)];
            differs = t.differs;
            cells[SleeveColumn] = qstr(lengthText(t.expected));
            if (differs) {
                const double d = t.found - t.expected;
                cells[SleeveColumn] += QStringLiteral(" (%1 s %2: listen)")
                                           .arg(std::lround(std::fabs(d)))
                                           .arg(d > 0 ? QStringLiteral("longer") : QStringLiteral("shorter"));
            }
        }
        for (int col = 0; col < ColumnCount; ++col) {
            auto* item = new QTableWidgetItem(cells[col]);
            if (col != KindColumn && col != SleeveColumn)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (differs && (col == LengthColumn || col == SleeveColumn)) {
                item->setForeground(QColor(176, 0, 0));
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
                item->setToolTip(qstr(lengthComparison(found.lengths[static_cast<size_t>(k)])));
            }
            CutList->setItem(k, col, item);
        }
    }
}

void FindTracksDialog::clearProposal(const QString& note)
{
    markProposal(false);
    cuts_.clear();
    CutList->setRowCount(0);
    ThresholdUsed->clear();
    ApplyButton->setEnabled(false);
    Note->setText(note);
}

void FindTracksDialog::markProposal(bool on)
{
    std::map<int, QString> marks;
    std::vector<double> times;
    if (on)
        for (const ProposedCut& c : cuts_) {
            marks[cutToBreak(c.time).second + 1] = QStringLiteral("Proposed cut at %1").arg(cutTimeText(c.time));
            times.push_back(c.time);
        }
    window_.StringGrid1->cells().setMarks(std::move(marks));
    marked_ = on && !cuts_.empty();
    emit proposalShown(isVisible() ? times : std::vector<double>());
}

void FindTracksDialog::ApplyClick()
{
    if (cuts_.empty())
        return;
    if (session_.refuseWhileBusy()) {
        Note->setText(QStringLiteral("Wait until the load or the generation has ended."));
        return;
    }
    const std::optional<Question> question = applyQuestion(session_, cuts_.size());
    const Choice answer = question ? window_.ask(*question) : Choice::Add;
    // The box waited in a loop of its own: a recording loaded meanwhile
    // took the proposal with it (cuts_ is empty then).
    if (!applyAnswered(session_, cuts_, answer))
        return;
    const Document& doc = session_.doc;
    markProposal(false);
    Note->setText(QStringLiteral("Applied: %1 break %2.")
                      .arg(doc.breakCount)
                      .arg(doc.breakCount == 1 ? QStringLiteral("point") : QStringLiteral("points")));
}

void FindTracksDialog::selectCutSecond(int row)
{
    // Row 0 is the first track, which starts on second 0; row k the track
    // cut k - 1 starts.
    if (row < 0 || row > static_cast<int>(cuts_.size()) || !window_.StringGrid1->isEnabled())
        return;
    const int second = row == 0 ? 0 : cutToBreak(cuts_[static_cast<size_t>(row - 1)].time).second;
    // As a click on its row; on the row already current, nothing.
    if (window_.currentRow(GridId::StringGrid1) != second + 1)
        window_.guarded([this, second] { selectSecond(session_, second); });
}

} // namespace qs::ui
