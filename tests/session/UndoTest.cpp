// Undo and Redo over every edit of the break points, offsets and texts: each
// step puts back exactly what was there, grids included, and names itself.

#include "core/interchange/BreakPointImport.h"
#include "session/ApplyProposal.h"
#include "session/BreakControls.h"
#include "session/ImportExport.h"
#include "session/OpenReload.h"
#include "session/TrackTexts.h"
#include "session/Undo.h"
#include "tests/support/Desk.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qs {
namespace {

using test::cutsAt;
using test::Desk;
using test::pcmFormat;
using test::TempDir;
using test::WavBuilder;
using test::writeWav;

// Fixture for the history tests: each test gets a fresh temporary folder and Desk, and
// setUpRecording gives every test the same starting point of two breaks, one offset and three
// titles.
class History : public testing::Test {
protected:
    std::string recording(const std::string& name, int seconds = 20)
    {
        WavBuilder wav(pcmFormat(1, 8000, 8));
        // The sample count is seconds times 8000, so the default 20 s gives 160000 samples, all at
        // the constant value 0.
        wav.constant(seconds * 8000, 0);
        return writeWav(dir, name, wav);
    }
    // 20 s with cuts at 5 s and 10 s (+120 ms) and a title on each track.
    void setUpRecording()
    {
        // The setup's edits go through the normal edit paths, so they become undo steps
        // themselves; OneDragOrKeyRunOfOneSecondIsOneStep undoes them back to zero breaks.
        d.open(recording("rec.wav"));
        d.breakAt(5);
        d.breakAt(10);
        d.offsetAt(10, 120);
        AlbumTexts texts;
        texts.tracks = {{"A", ""}, {"B", ""}, {"C", ""}};
        // Three titles for the three tracks that the breaks at 5 s and 10 s make.
        setTexts(d.s, texts);
    }
    // Everything the edits change, as the user sees it too.
    struct Seen {
        EditState state;
        std::vector<std::array<std::string, 4>> seconds, tracks;
        std::string breaks;
        bool operator==(const Seen&) const = default;
    };
    Seen seen()
    {
        return {editState(d.s), d.gridRows(GridId::StringGrid1), d.gridRows(GridId::StringGrid2),
                d.ui.labelText(LabelId::Label5)};
    }

    TempDir dir;
    // Declared after dir, d is destroyed before the folder that holds its recording.
    Desk d;
};

// One edit case: name is the test's name, edit acts on the Desk, and label is the text expected
// after "Undo " and "Redo ".
struct EditCase {
    const char* name;
    std::function<void(Desk&)> edit;
    const char* label;
};
// Makes gtest print a failing case by its name rather than as raw bytes.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class EveryEdit : public History, public testing::WithParamInterface<EditCase> {};

TEST_P(EveryEdit, IsUndoneAndRedoneWhole)
{
    setUpRecording();
    const Seen before = seen();
    GetParam().edit(d);
    // The streamed message is only evaluated when the assertion fails, so front() is only read
    // when a message exists.
    ASSERT_TRUE(d.ui.messages.empty()) << d.ui.messages.front().text;
    const Seen after = seen();
    // Without a real change the equality checks after undo and redo would pass trivially.
    ASSERT_NE(after.state, before.state);
    EXPECT_EQ(undoText(d.s), std::string("Undo ") + GetParam().label);
    // With nothing to redo, the caption carries no label.
    EXPECT_EQ(redoText(d.s), "Redo");

    ASSERT_TRUE(undoEdit(d.s));
    EXPECT_EQ(seen(), before);
    // The offset slider must follow the restored offset of the second that is selected.
    EXPECT_EQ(d.ui.sliderPosition(SliderId::TrackBar2), offsetOf(d.doc(), selectedSecond(d.s)));
    EXPECT_EQ(redoText(d.s), std::string("Redo ") + GetParam().label);
    test::expectTracksConsistent(d.doc());

    ASSERT_TRUE(redoEdit(d.s));
    EXPECT_EQ(seen(), after);
    EXPECT_EQ(undoText(d.s), std::string("Undo ") + GetParam().label);
    // After the single redo the redo history is empty again.
    EXPECT_FALSE(canRedo(d.s));
    test::expectTracksConsistent(d.doc());
}

// The last argument names each instance after its case, such as EveryEdit.SetBreak.
INSTANTIATE_TEST_SUITE_P(
    Edits, EveryEdit,
    testing::Values(
        EditCase{"SetBreak", [](Desk& d) { d.breakAt(3); }, "Set Break"},
        EditCase{"RemoveBreak", [](Desk& d) { d.breakAt(5); }, "Remove Break"},
        EditCase{"SliderMove", [](Desk& d) { d.offsetAt(5, -300); }, "Move Offset"},
        EditCase{"OffsetKey",
                 [](Desk& d) {
                     // Selects second 5, which has a break, so the key nudge moves that break's
                     // offset by 100.
                     d.click(5);
                     nudgeOffset(d.s, 100);
                 },
                 "Move Offset"},
        EditCase{"OffsetOnASecondWithoutBreak", [](Desk& d) { d.offsetAt(7, 40); }, "Move Offset"},
        EditCase{"ClearOffset",
                 [](Desk& d) {
                     // Second 10 carries the setup's 120 ms offset, so there is something for
                     // Clear Offset to clear.
                     d.click(10);
                     Button5Click(d.s);
                 },
                 "Clear Offset"},
        EditCase{"ApplyReplacing", [](Desk& d) { applyAnswered(d.s, cutsAt({2.5, 12.0}), Choice::Replace); },
                 "Apply Found Tracks"},
        EditCase{"ApplyAdding", [](Desk& d) { applyAnswered(d.s, cutsAt({15.0}), Choice::Add); },
                 "Apply Found Tracks"},
        EditCase{"ImportReplacing",
                 [](Desk& d) {
                     importAnswered(d.s, importBreakPoints("0.2\n8\n", d.doc()), "t.txt", Choice::Replace);
                 },
                 "Import Break Points"},
        EditCase{"ImportAdding",
                 [](Desk& d) { importAnswered(d.s, importBreakPoints("8\n", d.doc()), "t.txt", Choice::Add); },
                 "Import Break Points"},
        EditCase{"BreakDraggedToTheNextSecond", [](Desk& d) { ASSERT_TRUE(moveBreak(d.s, 5, 6, -450)); },
                 "Move Break"},
        EditCase{"TitlesTyped",
                 [](Desk& d) {
                     // Starts from the current texts so only the album and the second title
                     // change.
                     AlbumTexts t = d.s.texts;
                     t.album = "Album";
                     t.tracks[1].title = "Bee";
                     setTexts(d.s, t);
                 },
                 "Edit Titles"}),
    [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST_F(History, OneDragOrKeyRunOfOneSecondIsOneStep)
{
    setUpRecording();
    const EditState start = editState(d.s);
    // Slider moves set the offset directly, so the last one leaves 40; the two nudges of 10 then
    // give the 60 checked below, all in one run on second 5.
    d.click(5);
    for (const int ms : {10, 20, 30, 40})
        d.ui.moveSlider(SliderId::TrackBar2, ms);
    nudgeOffset(d.s, 10);
    nudgeOffset(d.s, 10);
    EXPECT_EQ(offsetOf(d.doc(), 5), 60);
    const EditState oneRun = editState(d.s);
    // Each of the following edits starts a new step: another second, a return to second 5 after
    // another second, and an edit after a different kind of edit.
    d.offsetAt(10, 0); // another second's
    d.offsetAt(5, 70); // a new run
    d.breakAt(3);
    d.offsetAt(5, 80); // after another kind of edit

    std::vector<std::string> undone;
    while (canUndo(d.s)) {
        undone.push_back(undoText(d.s));
        undoEdit(d.s);
        // Four undos remove the four later steps, newest first, and leave exactly the state after
        // the run.
        if (undone.size() == 4) {
            EXPECT_EQ(editState(d.s), oneRun);
        }
    }
    // Back to the recording as opened: the setup's own steps undone too.
    EXPECT_EQ(std::vector<std::string>(undone.begin(), undone.begin() + 5),
              (std::vector<std::string>{"Undo Move Offset", "Undo Set Break", "Undo Move Offset", "Undo Move Offset",
                                        "Undo Move Offset"}));
    EXPECT_EQ(d.doc().breakCount, 0);
    while (canRedo(d.s))
        redoEdit(d.s);
    // Redoing everything reaches the last edit, which is past the setup state captured at the
    // start.
    EXPECT_NE(editState(d.s), start);
    EXPECT_EQ(offsetOf(d.doc(), 5), 80);
}

TEST_F(History, AnEditRefusedOrCancelledLeavesNoStepAndANewEditEndsRedo)
{
    setUpRecording();
    // Clears the setup's steps, so any step found later must come from the refused or cancelled
    // edits below.
    startHistory(d.s);
    d.breakAt(0); // refused: the first track starts there
    ASSERT_EQ(d.ui.messages.size(), 1u);
    d.click(3);
    Button5Click(d.s); // no offset to clear
    importAnswered(d.s, importBreakPoints("8\n", d.doc()), "t.txt", Choice::Cancel);
    applyAnswered(d.s, cutsAt({8.0}), Choice::Cancel);
    // Setting the same texts again adds no step.
    setTexts(d.s, d.s.texts);
    EXPECT_FALSE(canUndo(d.s));
    EXPECT_EQ(undoText(d.s), "Undo");

    d.breakAt(3);
    undoEdit(d.s);
    ASSERT_TRUE(canRedo(d.s));
    // A new edit after an undo drops what could have been redone.
    d.breakAt(4);
    EXPECT_FALSE(canRedo(d.s));
    EXPECT_EQ(redoText(d.s), "Redo");
}

TEST_F(History, OpenAndReloadStartAFreshHistory)
{
    setUpRecording();
    ASSERT_TRUE(canUndo(d.s));
    d.reload();
    EXPECT_FALSE(canUndo(d.s));
    EXPECT_EQ(d.doc().breakCount, 2) << "a re-load keeps the break points";

    d.breakAt(3);
    undoEdit(d.s);
    ASSERT_TRUE(canRedo(d.s));
    // Queued answer for the save question that the Open below may ask.
    d.ui.choiceAnswers = {Choice::Discard};
    d.open(recording("other.wav", 12));
    EXPECT_FALSE(canUndo(d.s));
    EXPECT_FALSE(canRedo(d.s));
    EXPECT_FALSE(undoEdit(d.s));
}

TEST_F(History, UndoneBackToWhatWasSavedThereIsNothingToAskOnLeaving)
{
    setUpRecording();
    ASSERT_TRUE(writeBreakPoints(d.s, besideCuePath(d.s), false, "Save"));
    ASSERT_FALSE(leaveQuestion(d.s));
    d.breakAt(15);
    d.offsetAt(15, 200);
    EXPECT_TRUE(leaveQuestion(d.s));
    // The first undo removes only the offset, so the break on 15 still differs from what was
    // saved.
    undoEdit(d.s);
    EXPECT_TRUE(leaveQuestion(d.s));
    undoEdit(d.s);
    EXPECT_FALSE(leaveQuestion(d.s)) << "back to the cue sheet saved";
    // This undoes the setup's titles, which came before the save, so the state differs from the
    // saved one again: the comparison is by content, not by a flag cleared on save.
    undoEdit(d.s);
    EXPECT_TRUE(leaveQuestion(d.s)) << "the titles as before the save";
}

} // namespace
} // namespace qs
