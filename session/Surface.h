#pragma once
// The main window as the logic sees it: named controls, read and written by
// name, the dialogs (session/Dialogs.h) and the few services the logic asks
// of the window. The Qt window, the in-memory surface of the CLI and the
// tests all implement this one interface, so the same handlers run under
// each of them.
//
// Every setter only shows: none runs a handler. What the user does to a
// control (a click on a row, a slider moved) reaches the logic through the
// front end's own binding, once.

#include "core/document/RowTexts.h" // kGridColumns
#include "session/Dialogs.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qs {

// The labels the logic writes (docs/ARCHITECTURE.md has every control's
// caption and handler).
enum class LabelId {
    Label2,  // the zero level as a number
    Label5,  // the number of break points
    Label6,  // the time from the previous break
    Label8,  // "Loading..." / "Writing...": the long work under way
    Label9,  // the file details
    Label11, // the track being written, then "Done" or what a stop kept
    Label12, // the current play or selected position
    Label15, // the output folder
};

// Everything an enable set can switch, plus the main window as a whole.
enum class ControlId {
    Button1,     // "Play"
    Button2,     // "Stop"
    Button3,     // "Generate Files"
    Button4,     // "Re-load"
    Button5,     // "Clear Offset"
    Button6,     // "Play to break"
    Button7,     // "P": the previous break point
    Button8,     // "N": the next break point
    Button9,     // "Change Dir"
    Button10,    // "Break"
    TrackBar1,   // the zero level
    TrackBar2,   // the selected second's offset
    StringGrid1, // the seconds
    StringGrid2, // the tracks
    Open1,       // File > Open
    Form1,       // the main window as a whole
};
inline constexpr int kControlCount = static_cast<int>(ControlId::Form1) + 1;

enum class GridId { StringGrid1 /* the seconds */, StringGrid2 /* the tracks */ };
enum class SliderId { TrackBar1 /* the zero level */, TrackBar2 /* the offset */ };

class Surface : public Dialogs {
public:
    virtual ~Surface() = default;

    virtual void setLabelText(LabelId, std::string_view text) = 0;
    virtual std::string labelText(LabelId) const = 0;
    virtual void setLabelVisible(LabelId, bool visible) = 0;
    virtual bool labelVisible(LabelId) const = 0;

    virtual void setEnabled(ControlId, bool enabled) = 0;
    virtual bool isEnabled(ControlId) const = 0;

    // Grids: row 0 is the fixed heading row; four columns each.
    virtual void setRowCount(GridId, int rows) = 0;
    virtual int rowCount(GridId) const = 0;
    virtual void setCell(GridId, int col, int row, std::string_view text) = 0;
    virtual std::string cell(GridId, int col, int row) const = 0;
    virtual int currentRow(GridId) const = 0;
    // Makes the row current and scrolls it into view, as a selection the
    // logic made (session/SecondSelection.h selectSecond runs what a click does).
    virtual void setCurrentRow(GridId, int row) = 0;
    // Selects columns 1 to 3 of the row: the row becomes current without
    // scrolling (the playback follows its position this way).
    virtual void selectRowQuietly(GridId, int row) = 0;

    // Sliders; a position outside the range is held at the nearer end.
    virtual void setSliderRange(SliderId, int min, int max, int pageSize) = 0;
    virtual void setSliderPosition(SliderId, int position) = 0;
    virtual int sliderPosition(SliderId) const = 0;

    // ProgressBar1; a position outside the range is held at the nearer end.
    virtual void setProgressRange(int min, int max) = 0;
    virtual void setProgressPosition(int position) = 0;
    virtual int progressPosition() const = 0;
    virtual int progressMaximum() const = 0;

    // Timer1: while on, its tick handler runs once per interval.
    virtual void setTimerInterval(int ms) = 0;
    virtual void setTimerEnabled(bool on) = 0;
    virtual bool timerEnabled() const = 0;

    // Services besides the dialogs.
    // The output folder lives with the output folder dialog. Pre-setting points
    // the dialog at the folder (which ends in "/") and makes it the output folder.
    virtual void presetOutputFolder(const std::string& folder) = 0;
    virtual std::string outputFolder() const = 0;
    // Runs fn on the window's thread, after the events already waiting
    // there. Callable from any thread: this is how a job (session/Jobs.h)
    // reports its steps and its end.
    virtual void post(std::function<void()> fn) = 0;
    // True once the user has asked to close the main window.
    virtual bool closing() const = 0;
};

} // namespace qs
