// The waveform overview's picture, pixel by pixel: its cut lines where a
// painter puts them at any device pixel ratio, and its cached layers drawn
// again when what lies on them changes, and only then.

#include "core/analysis/Analysis.h"
#include "core/document/BreakPoints.h"
#include "core/document/Document.h"
#include "ui/WaveformOverview.h"
#include "ui/WaveformPaint.h"

#include <QImage>
#include <QPainter>
#include <QPalette>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace qs::test {
namespace {

// A background of two colours in a checker, so a blend that lands on the wrong
// pixel shows.
QImage checker(QSize logical, qreal ratio)
{
    QImage image(logical * ratio, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, (x + y) % 2 ? qRgb(250, 250, 240) : qRgb(30, 90, 140));
    image.setDevicePixelRatio(ratio);
    return image;
}

TEST(WaveformPicture, ColumnLinesAreThePixelsAPainterDrawsAtEveryRatio)
{
    // Runs, lone columns, both edges, columns beside and past the image,
    // lines down to the last row and up from the first; opaque and see-through.
    const std::vector<int> columns = {-3, -1, 0, 1, 2, 7, 9, 10, 11, 20, 38, 39, 40, 45};
    const QSize logical(40, 30);
    for (const qreal ratio : {1.0, 1.25, 1.5, 2.0, 3.0}) {
        for (const QColor colour : {QColor(255, 0, 255), QColor(0, 0, 255, 128)}) {
            for (const auto& [top, bottom] : {std::pair{5, 29}, std::pair{0, 12}}) {
                QImage expected = checker(logical, ratio);
                {
                    QPainter p(&expected);
                    p.setPen(colour);
                    for (const int x : columns)
                        p.drawLine(x, top, x, bottom);
                }
                QImage drawn = checker(logical, ratio);
                {
                    QPainter p(&drawn);
                    ui::drawColumnLines(p, columns, top, bottom, colour);
                }
                EXPECT_TRUE(drawn == expected) << "ratio " << ratio << ", alpha " << colour.alpha() << ", rows " << top
                                               << ".." << bottom;
            }
        }
    }
}

// A minute of 8 kHz mono with breaks at 20 s and 40 s, drawn 600 px wide
// (0.1 s a column), read to the end and without a peak: low in the lane every
// column is the background but where something lies on it.
class OverviewPicture : public ::testing::Test {
protected:
    void SetUp() override
    {
        WaveInfo& info = doc->waveInfo;
        info.formatTag = info.subFormatTag = kFormatPcm;
        info.channels = 1;
        info.samplesPerSec = 8000;
        info.blockAlign = 2;
        info.bitsPerSample = 16;
        info.avgBytesPerSec = 16000;
        info.audioBytes = 60 * 16000;
        info.dataSize = static_cast<uint64_t>(info.audioBytes);
        info.duration = 60;
        doc->sourcePath = "/minute.wav";
        doc->secondRowCount = 61;
        for (int s = 0; s < 60; ++s) {
            doc->secondTable[static_cast<size_t>(s)].sound = 1;
            doc->secondTable[static_cast<size_t>(s)].noBreak = s == 20 || s == 40 ? 0 : 1;
        }
        doc->breakCount = 2;
        rebuildTrackTable(*doc);
        QPalette pal = overview.palette();
        pal.setColor(QPalette::LinkVisited, cutColour);
        pal.setColor(QPalette::Text, Qt::black);
        overview.setPalette(pal);
        overview.resize(600, 120);
        overview.recordingChanged();
        auto analysis = std::make_shared<Analysis>();
        analysis->rate = 8000;
        analysis->channels = 1;
        analysis->frames = 60 * 8000;
        analysis->blockFrames = 80;
        overview.setAnalysis(analysis, analysis->frames);
        overview.breaksChanged();
    }

    int columnOf(double seconds) const { return static_cast<int>(std::floor(overview.xOfTime(seconds))); }

    QImage draw()
    {
        QImage image(overview.size(), QImage::Format_ARGB32_Premultiplied);
        overview.render(&image);
        return image;
    }

    // The colours of column x low in the lanes, under the cut numbers.
    static QRgb low(const QImage& image, int x) { return image.pixel(x, image.height() - 10); }

    const QColor cutColour{255, 0, 0};
    std::unique_ptr<Document> doc = makeDocument();
    ui::WaveformOverview overview{*doc};
};

TEST_F(OverviewPicture, CutsSelectionAndPlaybackLineAreDrawnWhereTheyAreNowAndNowhereElse)
{
    const QRgb cut = cutColour.rgb();
    const QRgb base = overview.palette().color(QPalette::Base).rgb();
    const QRgb black = qRgb(0, 0, 0);
    const int at20 = columnOf(20.0), at40 = columnOf(40.0);
    const QImage before = draw();
    EXPECT_EQ(low(before, at20), cut);
    EXPECT_EQ(low(before, at40), cut);
    EXPECT_EQ(low(before, at20 - 1), base);
    EXPECT_EQ(low(before, at20 + 1), base);

    // The playback line moves: it is where it is, and leaves no trail.
    overview.setPlayhead(30.0);
    const int at30 = columnOf(30.0);
    QImage playing = draw();
    EXPECT_EQ(low(playing, at30 - 1), black);
    EXPECT_EQ(low(playing, at30), black);
    overview.setPlayhead(31.05);
    const int at31 = columnOf(31.05);
    playing = draw();
    EXPECT_EQ(low(playing, at30 - 1), base) << "the old line is gone";
    EXPECT_EQ(low(playing, at30), base);
    EXPECT_EQ(low(playing, at31 - 1), black);
    EXPECT_EQ(low(playing, at31), black);
    EXPECT_EQ(low(playing, at20), cut) << "the cuts stay under it";
    overview.setPlayhead(-1.0);

    // The first cut moved by its offset: drawn at its new column only.
    doc->secondTable[20].offsetMs = 350;
    overview.breaksChanged();
    const int at2035 = columnOf(20.35);
    ASSERT_GT(at2035, at20 + 1);
    const QImage moved = draw();
    EXPECT_EQ(low(moved, at2035), cut);
    EXPECT_EQ(low(moved, at20), base) << "the cut left its old column";
    EXPECT_EQ(low(moved, at40), cut);

    // The selected second's band goes with the selection.
    overview.setSelectedSecond(45);
    const int in45 = columnOf(45.5), in50 = columnOf(50.5);
    const QImage selected = draw();
    EXPECT_NE(low(selected, in45), base);
    overview.setSelectedSecond(50);
    const QImage other = draw();
    EXPECT_EQ(low(other, in45), base) << "the old band is gone";
    EXPECT_EQ(low(other, in50), low(selected, in45));
}

} // namespace
} // namespace qs::test
