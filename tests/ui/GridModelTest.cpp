// The grid model: a correct Qt model through every change the logic makes, one
// change signal per batch of writes, and a grid as long as the longest
// recording filled and scrolled through the window.

#include "WindowFixture.h"

#include "core/text/TimeTexts.h"
#include "session/SecondSelection.h"
#include "ui/GridTableModel.h"
#include "ui/StringGridView.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace qs::test {
namespace {

int modelTestFailures = 0;

void countModelTestFailures(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtDebugMsg && context.category && QByteArray(context.category) == "qt.modeltest") {
        ++modelTestFailures;
        ADD_FAILURE() << message.toStdString();
    }
}

TEST(GridTableModel, PassesTheModelTesterThroughGrowingWritingAndShrinking)
{
    modelTestFailures = 0;
    const QtMessageHandler previous = qInstallMessageHandler(countModelTestFailures);
    {
        ui::GridTableModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
        model.setRowCount(100);
        for (int c = 0; c < 4; ++c)
            model.setCell(c, 0, "heading");
        for (int r = 1; r < 100; ++r)
            model.setCell(0, r, timeText(r - 1));
        model.flush();
        model.setCell(1, 90, "X");
        model.setRowCount(12); // the pending write now lies past the end
        QCoreApplication::processEvents();
        model.setRowCount(0);
        model.setRowCount(100001);
        model.setCell(3, 100000, "B");
        model.setCell(5, 1, "no such column");
        model.setCell(0, 100001, "no such row");
        model.flush();
        EXPECT_EQ(model.index(100000, 3).data().toString(), "B");
        EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "");
    }
    qInstallMessageHandler(previous);
    EXPECT_EQ(modelTestFailures, 0);
}

TEST(GridTableModel, SendsOneChangeForABatchOfWrites)
{
    ui::GridTableModel model;
    model.setRowCount(1000);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy headers(&model, &QAbstractItemModel::headerDataChanged);

    for (int r = 1; r < 1000; ++r)
        for (int c = 0; c < 4; ++c)
            model.setCell(c, r, "x");
    EXPECT_EQ(changed.count(), 0) << "nothing is announced cell by cell";
    QCoreApplication::processEvents();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex(), model.index(1, 0));
    EXPECT_EQ(changed[0][1].toModelIndex(), model.index(999, 3));
    EXPECT_EQ(headers.count(), 0);

    model.setCell(2, 5, "x"); // the same text: no change at all
    model.flush();
    EXPECT_EQ(changed.count(), 1);

    model.setCell(1, 0, "S");
    model.flush();
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(headers.count(), 1);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "S");

    model.setCell(0, 900, "gone");
    model.setRowCount(10);
    model.flush();
    EXPECT_EQ(changed.count(), 2) << "rows removed since need no announcement";
}

// The track grid's "File Name" column is 80 px: a long name is cut short
// there and shown whole in its tooltip. The other columns show no tooltip.
TEST_F(WindowTest, ALongFileNameShowsWholeInItsTooltip)
{
    const std::string name = "01 - A Long Title Of The Second Movement (Live At The Hall).flac";
    window->setCell(GridId::StringGrid2, 0, 1, name);
    window->setCell(GridId::StringGrid2, 1, 1, "00:00:00");
    const ui::GridTableModel& model = window->StringGrid2->cells();
    EXPECT_EQ(model.data(model.index(1, 0), Qt::ToolTipRole).toString().toStdString(), name);
    EXPECT_FALSE(model.data(model.index(1, 1), Qt::ToolTipRole).isValid());
    EXPECT_FALSE(model.data(model.index(2, 0), Qt::ToolTipRole).isValid()) << "an empty row has none";
}

TEST_F(WindowTest, AGridOf100001RowsFillsAndScrollsToItsEnd)
{
    // The longest recording Quillstone lists: 100000 seconds and the heading.
    constexpr int rows = 100001;
    window->setEnabled(ControlId::StringGrid1, true);
    window->setRowCount(GridId::StringGrid1, rows);
    for (int r = 1; r < rows; ++r) {
        window->setCell(GridId::StringGrid1, 0, r, timeText(r - 1));
        window->setCell(GridId::StringGrid1, 1, r, r % 7 ? "" : "X");
        window->setCell(GridId::StringGrid1, 2, r, "0");
        window->setCell(GridId::StringGrid1, 3, r, "");
    }
    QCoreApplication::processEvents();

    ui::StringGridView* grid = window->StringGrid1;
    EXPECT_EQ(grid->model()->rowCount(), rows);
    selectSecond(session(), rows - 2); // as a click on the last row
    EXPECT_EQ(window->currentRow(GridId::StringGrid1), rows - 1);
    EXPECT_EQ(label(LabelId::Label12), timeText(rows - 2));
    EXPECT_TRUE(grid->viewport()->rect().contains(grid->cellRect(1, rows - 1)));
    EXPECT_EQ(grid->model()->index(rows - 1, 0).data().toString().toStdString(), "27:46:39");
    QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(window->currentRow(GridId::StringGrid1), 1);
    EXPECT_EQ(label(LabelId::Label12), "00:00:00");
}

} // namespace
} // namespace qs::test
