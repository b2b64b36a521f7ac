// What the user decides beyond the document, run on the in-memory surface as
// the CLI could run it: the import over break points already set, the save
// question before a recording is left, Find Tracks' "Apply". Each question is
// a value with its choices; the answer is taken by the second half.

#include "core/document/BreakPoints.h"
#include "session/ApplyProposal.h"
#include "session/ImportExport.h"
#include "session/OpenReload.h"
#include "tests/support/Desk.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <set>
#include <tuple>

namespace qs {
namespace {

using test::Desk;
using test::TempDir;
using test::WavBuilder;
using Breaks = std::vector<std::pair<int, int>>;

std::string contents(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class Decisions : public ::testing::Test {
protected:
    // 12 s of tone: seconds 0..11 listed.
    std::string recording(const std::string& name = "side A.wav")
    {
        const std::filesystem::path path = dir / name;
        WavBuilder().tone(12.0).write(path);
        return path.string();
    }
    std::string write(const std::string& name, const std::string& text)
    {
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    }
    void importFile(const std::string& path)
    {
        d.ui.openAnswers.push_back(path);
        ImportBreaksClick(d.s);
    }
    Breaks breaks() { return breakSnapshot(d.doc()); }

    TempDir dir;
    Desk d;
};

AlbumTexts typedTexts()
{
    AlbumTexts t;
    t.album = "Typed album";
    t.albumArtist = "Typed artist";
    t.date = "1971";
    t.genre = "Rock";
    t.tracks = {{"First typed", "P1"}, {"Second typed", ""}};
    return t;
}

// Replace keeps what the file does not say: the titles typed when it has
// none, each album field it does not give.
struct ReplaceCase {
    const char* name;
    const char* file;
    const char* text;
    std::function<AlbumTexts()> expected;
};
void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }

class ReplaceImport : public Decisions, public testing::WithParamInterface<ReplaceCase> {};

TEST_P(ReplaceImport, KeepsTheTypedTextsTheFileDoesNotReplace)
{
    d.open(recording());
    d.breakAt(3);
    d.s.texts = typedTexts();
    d.ui.choiceAnswers = {Choice::Replace};
    importFile(write(GetParam().file, GetParam().text));
    ASSERT_TRUE(d.ui.messages.empty()) << d.ui.messages.front().text;
    ASSERT_EQ(d.ui.asked.size(), 1u);
    EXPECT_EQ(breaks(), (Breaks{{7, 0}})) << "the file's break points replace the typed ones";
    EXPECT_EQ(d.s.texts, GetParam().expected());
    EXPECT_FALSE(differsFromSaved(d.s)) << "what was imported counts as saved";
}

INSTANTIATE_TEST_SUITE_P(
    Decisions, ReplaceImport,
    testing::Values(
        ReplaceCase{"TimeList", "times.txt", "0\n7\n", typedTexts},
        ReplaceCase{"LabelFileWithoutTitles", "labels.txt", "0.000000\t7.000000\t\n7.000000\t12.000000\t\n", typedTexts},
        ReplaceCase{"CueSheetWithTitlesOnly", "titled.cue",
                    "FILE \"side A.wav\" WAVE\n  TRACK 01 AUDIO\n    TITLE \"One\"\n    INDEX 01 00:00:00\n"
                    "  TRACK 02 AUDIO\n    TITLE \"Two\"\n    INDEX 01 00:07:00\n",
                    [] {
                        AlbumTexts t = typedTexts();
                        t.tracks = {{"One", ""}, {"Two", ""}};
                        return t;
                    }},
        ReplaceCase{"CueSheetWithAlbumOnly", "album.cue",
                    "PERFORMER \"Band\"\nTITLE \"Album\"\nFILE \"side A.wav\" WAVE\n  TRACK 01 AUDIO\n"
                    "    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 01 00:07:00\n",
                    [] {
                        AlbumTexts t = typedTexts();
                        t.album = "Album";
                        t.albumArtist = "Band";
                        return t;
                    }}),
    [](const testing::TestParamInfo<ReplaceCase>& info) { return std::string(info.param.name); });

TEST_F(Decisions, TheImportAsksOnlyOverBreakPointsAndCancelChangesNothing)
{
    d.open(recording());
    const std::string times = write("times.txt", "0\n4.25\n9\n");
    BreakPointImport imported = importBreakPoints(contents(times), d.doc());
    EXPECT_FALSE(importQuestion(d.s, imported, times)) << "no break point to replace";

    d.breakAt(2);
    const std::optional<Question> q = importQuestion(d.s, imported, times);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->title, "Import Break Points");
    EXPECT_EQ(q->text, "The recording has 1 break point already. Replace it with the 2 break points of times.txt, "
                       "or add those to it?");
    EXPECT_TRUE(q->offers(Choice::Replace) && q->offers(Choice::Add) && q->offers(Choice::Cancel));
    EXPECT_EQ(q->defaultAnswer, Choice::Cancel);

    importAnswered(d.s, imported, times, Choice::Cancel);
    EXPECT_EQ(breaks(), (Breaks{{2, 0}}));
    EXPECT_EQ(d.secondCell(3, 4), "");
    importAnswered(d.s, imported, times, Choice::Add);
    EXPECT_EQ(breaks(), (Breaks{{2, 0}, {4, 250}, {9, 0}}));
    EXPECT_EQ(d.secondCell(2, 4), "250") << "the grid redrawn";
    EXPECT_EQ(d.ui.labelText(LabelId::Label5), "3");
}

TEST_F(Decisions, OpenAsksToSaveChangedBreakPointsAndEachAnswerDoesWhatItSays)
{
    const std::string a = recording();
    const std::string b = recording("side B.wav");
    d.open(a);
    EXPECT_FALSE(leaveQuestion(d.s)) << "just opened: nothing to save";
    d.breakAt(5);
    const std::optional<Question> q = leaveQuestion(d.s);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->text, "Save the break points as side A.cue beside the recording?");
    EXPECT_EQ(q->defaultAnswer, Choice::Save);

    // Cancel: the Open does not happen, nothing is chosen.
    d.ui.choiceAnswers = {Choice::Cancel};
    d.ui.openAnswers = {b};
    Open1Click(d.s);
    EXPECT_FALSE(d.s.jobs.running());
    EXPECT_EQ(d.doc().sourcePath, a);
    EXPECT_EQ(d.ui.openAnswers.size(), 1u) << "asked before the open dialog";

    // Save: written beside the recording, then the other one opens.
    d.ui.choiceAnswers = {Choice::Save};
    Open1Click(d.s);
    finishJobs(d.ui, d.s);
    EXPECT_EQ(d.doc().sourcePath, b);
    EXPECT_EQ(contents(dir / "side A.cue"), "FILE \"side A.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                            "  TRACK 02 AUDIO\n    INDEX 01 00:05:00\n");
    EXPECT_FALSE(leaveQuestion(d.s));

    // Opening A again offers its cue sheet; loaded, it counts as saved.
    d.ui.openAnswers = {a};
    d.ui.yesNoAnswers = {true};
    Open1Click(d.s);
    finishJobs(d.ui, d.s);
    EXPECT_EQ(breaks(), (Breaks{{5, 0}}));
    EXPECT_FALSE(leaveQuestion(d.s));
    // Typed texts are a change too; Discard lets them go.
    d.s.texts.album = "Typed";
    ASSERT_TRUE(leaveQuestion(d.s));
    EXPECT_TRUE(leaveAnswered(d.s, Choice::Discard));
    EXPECT_FALSE(leaveAnswered(d.s, Choice::Cancel));
}

TEST_F(Decisions, ApplyAsksOverBreakPointsAndReplaceOrAddDoWhatTheySay)
{
    d.open(recording());
    std::vector<ProposedCut> cuts(2);
    cuts[0].time = 4.25;
    cuts[1].time = 8.0;
    EXPECT_FALSE(applyQuestion(d.s, cuts.size()));
    d.breakAt(2);
    const std::optional<Question> q = applyQuestion(d.s, cuts.size());
    ASSERT_TRUE(q);
    EXPECT_EQ(q->text, "The recording has 1 break point already. Replace it with the 2 proposed cuts, or add the "
                       "proposal to it?");
    EXPECT_FALSE(applyAnswered(d.s, cuts, Choice::Cancel));
    EXPECT_EQ(breaks(), (Breaks{{2, 0}}));
    EXPECT_TRUE(applyAnswered(d.s, cuts, Choice::Add));
    EXPECT_EQ(breaks(), (Breaks{{2, 0}, {4, 250}, {8, 0}}));
    EXPECT_TRUE(applyAnswered(d.s, {cuts[1]}, Choice::Replace));
    EXPECT_EQ(breaks(), (Breaks{{8, 0}}));
    EXPECT_EQ(d.secondCell(3, 2), "") << "every listed second redrawn";
    EXPECT_EQ(d.secondCell(2, 4), "0");
}

// A cue sheet names the file it was written for: another name than the
// recording's is asked about first, by the window's Import and by the offer
// of the cue sheet beside a recording just opened.
struct ForeignCase {
    const char* name;
    const char* file; // as the FILE line writes it; empty: a list of times
    bool asked;
    bool answer;   // to the question, when asked
    bool imported; // the break point on 7 is there afterwards
};
void PrintTo(const ForeignCase& c, std::ostream* os) { *os << c.name; }

class ForeignCue : public Decisions, public testing::WithParamInterface<std::tuple<ForeignCase, bool>> {};

TEST_P(ForeignCue, IsImportedOnlyWhenTheUserSaysSo)
{
    const auto& [c, beside] = GetParam();
    const std::string text = *c.file ? std::string("FILE \"") + c.file + "\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                         "  TRACK 02 AUDIO\n    INDEX 01 00:07:00\n"
                                     : std::string("0\n7\n");
    const std::string recordingPath = recording();
    write(beside ? "side A.cue" : "times.cue", text);
    // Beside: "Yes" to the offer, then the case's answer.
    d.ui.yesNoAnswers = beside ? std::deque<bool>{true, c.answer} : std::deque<bool>{c.answer};
    d.open(recordingPath);
    if (!beside) {
        EXPECT_EQ(breaks(), Breaks{});
        importFile((dir / "times.cue").string());
    }
    std::vector<std::string> foreign;
    for (const Question& q : d.ui.asked)
        if (q.text.starts_with("This cue sheet"))
            foreign.push_back(q.text);
    if (c.asked) {
        ASSERT_EQ(foreign.size(), 1u);
        EXPECT_EQ(foreign[0], std::string("This cue sheet was written for \"") + c.name + "\". Import its break points anyway?");
        EXPECT_EQ(d.ui.asked.back().defaultAnswer, Choice::No);
    } else {
        EXPECT_TRUE(foreign.empty());
    }
    EXPECT_EQ(breaks(), (c.imported ? Breaks{{7, 0}} : Breaks{}));
    EXPECT_TRUE(d.ui.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Decisions, ForeignCue,
    testing::Combine(testing::Values(ForeignCase{"TheRecording", "side A.wav", false, false, true},
                                     ForeignCase{"InAnotherFolder", "C:\\rips\\side A.wav", false, false, true},
                                     ForeignCase{"TimeList", "", false, false, true},
                                     ForeignCase{"side B.wav", "side B.wav", true, true, true},
                                     ForeignCase{"side B.flac", "/music/side B.flac", true, false, false},
                                     // The file system here tells the cases apart.
                                     ForeignCase{"SIDE A.WAV", "SIDE A.WAV", true, false, false}),
                     testing::Bool()),
    [](const testing::TestParamInfo<std::tuple<ForeignCase, bool>>& info) {
        std::string name = std::get<0>(info.param).name;
        std::erase_if(name, [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); });
        return name + (std::get<1>(info.param) ? "Beside" : "Imported");
    });

// Both Replace/Add questions answer from the keyboard: each named button
// has a mnemonic of its own (Cancel is the standard button, Esc).
TEST_F(Decisions, TheReplaceOrAddQuestionsCarryMnemonics)
{
    d.open(recording());
    d.breakAt(2);
    const std::string times = write("times.txt", "0\n4.25\n9\n");
    const BreakPointImport imported = importBreakPoints(contents(times), d.doc());
    const std::optional<Question> asked[] = {importQuestion(d.s, imported, times), applyQuestion(d.s, 2)};
    for (const std::optional<Question>& q : asked) {
        ASSERT_TRUE(q);
        SCOPED_TRACE(q->title);
        std::set<char> keys;
        for (const Answer& a : q->answers) {
            if (a.caption.empty())
                continue;
            const size_t amp = a.caption.find('&');
            ASSERT_NE(amp, std::string::npos) << a.caption;
            ASSERT_LT(amp + 1, a.caption.size());
            EXPECT_TRUE(keys.insert(static_cast<char>(std::tolower(a.caption[amp + 1]))).second) << a.caption;
        }
        EXPECT_EQ(keys.size(), 2u);
    }
}

TEST_F(Decisions, TheCueSheetBesideIsOfferedWithYesTheDefault)
{
    write("side A.cue", "FILE \"side A.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    d.open(recording());
    ASSERT_EQ(d.ui.asked.size(), 1u);
    EXPECT_EQ(d.ui.asked[0].defaultAnswer, Choice::Yes);
}

} // namespace
} // namespace qs
