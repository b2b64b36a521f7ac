#pragma once
// A recording on an in-memory window, driven as a user drives the window:
// files chosen through the open dialog's queued answers, seconds selected by
// row, "Generate Files" into a chosen folder. Every test that needs a loaded
// recording behind the handlers uses this one harness.

#include "core/analysis/TrackFinder.h"
#include "session/Session.h"
#include "tests/support/MemorySurface.h"
#include "tests/support/WavBuilder.h"

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

namespace qs::test {

class Desk {
public:
    Desk();

    MemorySurface ui;
    Session s;
    Document& doc() { return s.doc; }

    // Each of these returns once its job has ended, its end shown, as the
    // window shows it when the job's last event has run.
    // File > "Open" with the dialog answering path.
    void open(const std::string& path);
    // "Re-load".
    void reload();
    void setZeroLevel(int level);
    // Makes second's row current without the click handler, as a right click
    // before "Break/Unbreak" leaves it.
    void select(int second);
    // A click on the second's row: the click handler runs, and the offset
    // slider comes to the second's own offset.
    void click(int second);
    void toggleAt(int second);
    // Clicks the second's row, then "Break".
    void breakAt(int second);
    // Moves the offset slider on the selected second.
    void setOffset(int second, int ms);
    // Clicks the second's row first, so the slider move always lands on it.
    void offsetAt(int second, int ms);
    // "Generate Files" into folder (ending in "/"), as chosen with "Change Dir".
    void generateInto(const std::string& folder);

    // Column 1 ("S") of every listed second: 'X' silent, '.' sound.
    std::string soundColumn() const;
    std::string secondCell(int col, int second) const { return ui.cell(GridId::StringGrid1, col, second + 1); }
    // Every cell of a grid, row by row.
    std::vector<std::array<std::string, 4>> gridRows(GridId id) const;
    // Enabled state of every control, for before/after comparisons.
    std::array<bool, kControlCount> enabledStates() const;
};

// Writes the recording under dir and returns its path.
std::string writeWav(const TempDir& dir, const std::string& name, const WavBuilder& wav);
inline WavFormat pcmFormat(int channels, int rate, int bits) { return {1, channels, rate, bits, false}; }

// A proposal with a cut at each of times (seconds), as Find Tracks hands one
// to Apply: each a zero-length gap at -60 dB.
inline std::vector<ProposedCut> cutsAt(std::initializer_list<double> times)
{
    std::vector<ProposedCut> cuts;
    for (const double t : times)
        cuts.push_back({t, t, t, -60.0, 1.0, CutKind::Gap});
    return cuts;
}

// The format a header walk finds in a CD-format file: 16-bit stereo PCM at 44.1 kHz.
inline WaveInfo cdWaveInfo()
{
    WaveInfo cd;
    cd.formatTag = cd.subFormatTag = 1;
    cd.channels = 2;
    cd.samplesPerSec = 44100;
    cd.blockAlign = 4;
    cd.bitsPerSample = 16;
    return cd;
}

// The break list, track table and counts agree with the break marks of the
// listed seconds: trackCount = breakCount + 1 = break list entries - 1.
void expectTracksConsistent(const Document& doc);

} // namespace qs::test
