// The operations every front end calls, without a window: loading, the break
// and offset edits, and the cut plan.

#include "core/document/BreakPoints.h"
#include "core/document/CutPlan.h"
#include "core/document/Recording.h"
#include "core/interchange/BreakPointImport.h"
#include "core/text/MessageTexts.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace qs::test {
namespace {

// A loaded CD recording of the given length, as the load leaves the document.
std::unique_ptr<Document> cdDocument(double seconds)
{
    // Fills in the header fields that a load of a 16-bit stereo 44100 Hz PCM file would set, with
    // no file behind them; the tests below rely on dataStart being 44 and each frame being 4
    // bytes.
    auto doc = makeDocument();
    WaveInfo& w = doc->waveInfo;
    w.formatTag = w.subFormatTag = kFormatPcm;
    w.channels = 2;
    w.samplesPerSec = 44100;
    w.blockAlign = 4;
    w.bitsPerSample = 16;
    // Whole frames only: 10.5 s gives 463050 frames, which is 1852200 bytes. Any fraction of a
    // frame is dropped by the cast.
    w.audioBytes = static_cast<int64_t>(seconds * 44100) * 4;
    w.dataSize = static_cast<uint32_t>(w.audioBytes);
    w.duration = durationOf(w);
    doc->dataStart = 44;
    // One row more than the seconds rounded up, the same rule the long-file tests show: 10.5 s
    // gives 12 rows, 20.0 s gives 21 and 0.0 s gives 1.
    doc->secondRowCount = static_cast<int32_t>(std::ceil(seconds)) + 1;
    // Every listed second starts with noBreak set to 1, so the document begins with no break at
    // all.
    for (int32_t s = 0; s < doc->secondRowCount; ++s)
        doc->secondTable[static_cast<size_t>(s)].noBreak = 1;
    // Marks every row as already scanned, as a finished load leaves them.
    doc->secondsSettled = doc->secondRowCount;
    // Derives the track table from the marks just set, which gives one track over the whole audio.
    rebuildTrackTable(*doc);
    return doc;
}

TEST(BreakEdits, ResultsAndCounts)
{
    auto doc = cdDocument(10.5); // seconds 0..10 listed
    struct Step {
        const char* what;
        int second;
        bool on;
        BreakEdit result;
        int breakCount;
    };
    // The steps run in order on one document, so each expected breakCount is a running total. The
    // refusals on 11, -1 and 0 leave it at 2, and removing 4 brings it to 1.
    const Step steps[] = {
        {"set", 4, true, BreakEdit::Set, 1},
        {"set again", 4, true, BreakEdit::Unchanged, 1},
        {"the last listed second", 10, true, BreakEdit::Set, 2},
        {"beyond the last", 11, true, BreakEdit::NotListed, 2},
        {"negative", -1, true, BreakEdit::NotListed, 2},
        {"the first second", 0, true, BreakEdit::FirstSecond, 2},
        {"remove", 4, false, BreakEdit::Removed, 1},
        {"remove where none is", 4, false, BreakEdit::Unchanged, 1},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.what);
        EXPECT_EQ(setBreakAt(*doc, st.second, st.on), st.result);
        EXPECT_EQ(doc->breakCount, st.breakCount);
    }
    // Second 4 holds no break after the last step, so the first toggle sets it and the second
    // removes it again.
    EXPECT_EQ(toggleBreakAt(*doc, 4), BreakEdit::Set);
    EXPECT_EQ(toggleBreakAt(*doc, 4), BreakEdit::Removed);
    EXPECT_STREQ(breakRefusalText(BreakEdit::FirstSecond), msg::kBreakOnFirstSecond);
    EXPECT_STREQ(breakRefusalText(BreakEdit::TooMany), msg::kTooManyBreaks);
    // Only the refusals the user is told about have a text. An unlisted second gets a null
    // pointer.
    EXPECT_EQ(breakRefusalText(BreakEdit::NotListed), nullptr);
}

TEST(BreakEdits, TheBreakListHoldsAtMost9998)
{
    // 20000 seconds list more seconds than the break list can take, so the limit, not the length,
    // is what stops the loop.
    auto doc = cdDocument(20000.0);
    for (int s = 1; s <= kMaxBreaks; ++s)
        ASSERT_EQ(setBreakAt(*doc, s, true), BreakEdit::Set) << s;
    // One break past the limit is refused, and the count stays at the limit.
    EXPECT_EQ(setBreakAt(*doc, kMaxBreaks + 1, true), BreakEdit::TooMany);
    EXPECT_EQ(doc->breakCount, kMaxBreaks);
    rebuildTrackTable(*doc);
    // Each break starts a new track after the first, so a full list gives one track more than it
    // has breaks.
    EXPECT_EQ(doc->trackCount, kMaxBreaks + 1);
}

// The break points have one writer (BreakPoints.h): after each way the user
// changes them, breakCount, the break list, the track table and trackCount
// are what a rebuild from the seconds' marks alone makes, with no caller
// rebuilding them.
TEST(BreakEdits, EveryEditLeavesTheDerivedFormsCurrent)
{
    TempDir dir;
    const std::string path = (dir / "rec.wav").string();
    const std::string shorter = (dir / "shorter.wav").string();
    WavBuilder().tone(12.5).write(path);   // seconds 0..12
    WavBuilder().tone(8.25).write(shorter); // seconds 0..8
    // A failing ASSERT inside the lambda returns from the lambda only, but the failure is still
    // recorded against the case.
    const auto reload = [](Document& doc, const std::string& file, bool keep) {
        doc.keepBreaksOnLoad = keep ? 1 : 0;
        ASSERT_TRUE(loadRecording(doc, file).loaded());
    };
    const struct {
        const char* edit;
        std::function<void(Document&)> apply;
    } cases[] = {
        {"set a break", [](Document& d) { setBreakAt(d, 5, true); }},
        {"set the first break", [](Document& d) { setBreakAt(d, 1, true); }},
        {"set the last listed second", [](Document& d) { setBreakAt(d, 12, true); }},
        {"remove a break", [](Document& d) { setBreakAt(d, 7, false); }},
        {"toggle twice", [](Document& d) { toggleBreakAt(d, 9); toggleBreakAt(d, 3); }},
        {"move an offset", [](Document& d) { setOffsetAt(d, 7, -300); }},
        {"clear", [](Document& d) { clearBreakPoints(d); }},
        {"add found cuts", [](Document& d) { applyCuts(d, {2.4, 10.6}, false); }},
        {"replace with found cuts", [](Document& d) { applyCuts(d, {4.5, 11.2}, true); }},
        {"import, replacing", [](Document& d) { applyImport(d, importBreakPoints("0:04.2\n9\n", d)); }},
        {"import, adding", [](Document& d) {
             // The adding import must succeed here, while the next case expects the import of
             // 7.001 to be refused. Both must still leave the derived forms current.
             AlbumTexts texts;
             ASSERT_TRUE(addImport(d, importBreakPoints("5\n9.8\n", d), texts).ok());
         }},
        {"import, adding, taken back", [](Document& d) {
             AlbumTexts texts;
             ASSERT_FALSE(addImport(d, importBreakPoints("7.001\n", d), texts).ok());
         }},
        {"re-load keeping breaks", [&](Document& d) { reload(d, path, true); }},
        {"re-load a shorter file keeping breaks", [&](Document& d) { reload(d, shorter, true); }},
        {"open another file", [&](Document& d) { reload(d, shorter, false); }},
        {"undo to marks", [](Document& d) { restoreMarks(d, {{0, 40, false}, {2, -100, true}, {6, 0, true}, {40, 0, true}}); }},
        {"undo to no marks", [](Document& d) { restoreMarks(d, {}); }},
    };
    // Each case starts from its own freshly loaded document, with breaks on 3, 7 and 11 and second
    // 7 moved 250 ms later. No edit ever sees another case's result.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        auto doc = makeDocument();
        reload(*doc, path, false);
        ASSERT_EQ(setBreakAt(*doc, 3, true), BreakEdit::Set);
        ASSERT_EQ(setBreakAt(*doc, 7, true), BreakEdit::Set);
        ASSERT_EQ(setBreakAt(*doc, 11, true), BreakEdit::Set);
        ASSERT_TRUE(setOffsetAt(*doc, 7, 250));
        c.apply(*doc);

        // The copy is rebuilt from the noBreak marks alone, with breaks recounted over seconds 1
        // to the last listed one. The edited document must already match it without the test
        // rebuilding it.
        auto fresh = std::make_unique<Document>(*doc);
        int breaks = 0;
        for (int s = 1; s <= lastListed(*doc); ++s)
            breaks += doc->secondTable[static_cast<size_t>(s)].noBreak == 0 ? 1 : 0;
        fresh->breakCount = breaks;
        rebuildTrackTable(*fresh);
        EXPECT_EQ(doc->breakCount, breaks);
        EXPECT_EQ(doc->trackCount, fresh->trackCount);
        // If the counts differ, the per-track loops would compare unrelated entries, so the case
        // stops once the count mismatch is reported.
        if (doc->trackCount != fresh->trackCount)
            continue;
        // The break list is compared up to and including index trackCount, which is one entry more
        // than the track table holds.
        for (int k = 0; k <= fresh->trackCount; ++k)
            EXPECT_EQ(doc->breakList[static_cast<size_t>(k)], fresh->breakList[static_cast<size_t>(k)]) << k;
        for (int k = 0; k < fresh->trackCount; ++k) {
            EXPECT_EQ(doc->trackTable[static_cast<size_t>(k)].start, fresh->trackTable[static_cast<size_t>(k)].start) << k;
            EXPECT_EQ(doc->trackTable[static_cast<size_t>(k)].end, fresh->trackTable[static_cast<size_t>(k)].end) << k;
        }
    }
}

TEST(OffsetEdits, HeldWithinHalfASecondOnListedSecondsOnly)
{
    auto doc = cdDocument(10.5);
    const struct {
        int second, ms;
        bool listed;
        int stored;
    } cases[] = {{3, 250, true, 250}, {3, -500, true, -500}, {3, 700, true, 500},
                 {0, -120, true, -120}, {11, 100, false, 0}, {-1, 100, false, 0}};
    // A listed second returns true and stores its offset held within ±500 ms, so 700 becomes 500;
    // second 0 takes an offset too. An unlisted second returns false and reads back 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        EXPECT_EQ(setOffsetAt(*doc, c.second, c.ms), c.listed);
        EXPECT_EQ(offsetOf(*doc, c.second), c.stored);
    }
}

// The 20.5 s CD recording: every number of every track, from one plan.
TEST(CutPlan, FramesBytesAndMillisecondsOfEveryTrack)
{
    struct Track {
        int64_t firstFrame, frameCount, startMs, endMs;
    };
    const struct {
        const char* name;
        std::vector<int> breaks;
        std::vector<std::pair<int, int>> offsets;
        std::vector<Track> tracks;
    } cases[] = {
        {"no break: the whole audio", {}, {}, {{0, 904050, 0, 20500}}},
        {"break at 10", {10}, {}, {{0, 441000, 0, 10000}, {441000, 463050, 10000, 20500}}},
        {"250 ms later", {10}, {{10, 250}}, {{0, 452025, 0, 10250}, {452025, 452025, 10250, 20500}}},
        // 1 ms is 44.1 frames: the cut truncates toward zero either way.
        {"-1 ms", {10}, {{10, -1}}, {{0, 440956, 0, 9999}, {440956, 463094, 9999, 20500}}},
        {"second 0 moved back starts at the first frame", {}, {{0, -300}}, {{0, 904050, 0, 20500}}},
        {"second 0 moved on skips the start", {}, {{0, 300}}, {{13230, 890820, 300, 20500}}},
        {"the last track ends at the end whatever its offset", {20}, {{20, 400}},
         {{0, 899640, 0, 20400}, {899640, 4410, 20400, 20500}}},
        {"offsets closing a one-second gap", {10, 11}, {{10, 500}, {11, -500}},
         {{0, 463050, 0, 10500}, {463050, 0, 10500, 10500}, {463050, 441000, 10500, 20500}}},
    };
    // Each case builds a fresh 20.5 s document of 904050 frames, at 44.1 frames per ms. For
    // example, break 10 moved 250 ms later cuts at frame 452025, and second 0 moved 300 ms later
    // starts at frame 13230.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = cdDocument(20.5);
        doc->sourcePath = "/music/side a.wav";
        for (const auto& [second, ms] : c.offsets)
            ASSERT_TRUE(setOffsetAt(*doc, second, ms));
        for (const int second : c.breaks)
            ASSERT_EQ(setBreakAt(*doc, second, true), BreakEdit::Set);
        rebuildTrackTable(*doc);
        const CutPlan plan = makeCutPlan(*doc);
        EXPECT_EQ(plan.sourcePath, "/music/side a.wav");
        EXPECT_EQ(plan.dataStart, 44);
        // The gap case keeps its empty middle track in the plan with frameCount 0; this test
        // checks only the numbers, and the next test checks the refusal.
        ASSERT_EQ(plan.tracks.size(), c.tracks.size());
        for (size_t k = 0; k < c.tracks.size(); ++k) {
            SCOPED_TRACE(k);
            const TrackCut& t = plan.tracks[k];
            // The track number sits between fixed digits, so track 1 is Track010.wav.
            EXPECT_EQ(t.fileName, "Track0" + std::to_string(k) + "0.wav");
            EXPECT_EQ(t.firstFrame, c.tracks[k].firstFrame);
            EXPECT_EQ(t.frameCount, c.tracks[k].frameCount);
            // Byte positions count from the start of the audio, not the file: dataStart 44 is kept
            // separately in the plan, and each frame is 4 bytes.
            EXPECT_EQ(t.startByte, 4 * t.firstFrame);
            EXPECT_EQ(t.byteCount, 4 * t.frameCount);
            EXPECT_EQ(t.startMs, c.tracks[k].startMs);
            EXPECT_EQ(t.endMs, c.tracks[k].endMs);
        }
    }
}

// Cuts that coincide leave the track between them empty, and a cut past the
// audio's end the last one: the plan says which cuts, and every front end
// refuses it. A millisecond apart is a track.
TEST(CutPlan, AnEmptyTrackIsRefusedNamingItsCuts)
{
    const struct {
        const char* name;
        double seconds;
        std::vector<std::array<int, 2>> cuts; // second, offset; second 0 is the start
        const char* refusal;
    } cases[] = {
        {"two breaks at one point", 20.0, {{12, 500}, {13, -500}},
         "The break point on second 12 (+500 ms) and the break point on second 13 (-500 ms) both cut at 12.500 s: "
         "track 2, between them, would be empty. Move or remove one of them."},
        {"the start and the first break", 20.0, {{0, 500}, {1, -500}, {5, 0}},
         "The first track's start on second 0 (+500 ms) and the break point on second 1 (-500 ms) both cut at "
         "0.500 s: track 1, between them, would be empty. Move or remove one of them."},
        {"a break past the end", 20.3, {{4, 0}, {20, 400}},
         "The break point on second 20 (+400 ms) cuts at 20.400 s, at or after the end of the audio (20.300 s): "
         "track 3, after it, would be empty. Move or remove it."},
        {"the start past the end", 0.3, {{0, 400}},
         "The first track's start on second 0 (+400 ms) cuts at 0.400 s, at or after the end of the audio "
         "(0.300 s): track 1, after it, would be empty. Move or remove it."},
        {"a millisecond apart", 20.0, {{12, 500}, {13, -499}}, ""},
        {"a break just before the end", 20.3, {{20, 299}}, ""},
        {"no audio at all", 0.0, {}, ""},
    };
    // Each case builds a fresh document of its own length. The refusal texts give each cut as a
    // second plus its offset, with the time it lands on: 12 s +500 ms and 13 s −500 ms both land
    // on 12.500 s.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto doc = cdDocument(c.seconds);
        for (const auto& [second, ms] : c.cuts) {
            // Second 0 is the first track's start, not a break, so only its offset is set there.
            if (second > 0) {
                ASSERT_EQ(setBreakAt(*doc, second, true), BreakEdit::Set);
            }
            ASSERT_TRUE(setOffsetAt(*doc, second, ms));
        }
        rebuildTrackTable(*doc);
        const CutPlan plan = makeCutPlan(*doc);
        EXPECT_EQ(plan.refusal, c.refusal);
        // ok() holds exactly when the refusal is empty. That is the case for cuts a millisecond
        // apart (12.500 s and 12.501 s), a break at 20.299 s in 20.3 s of audio, and a document
        // with no audio.
        EXPECT_EQ(plan.ok(), std::string(c.refusal).empty());
    }
}

TEST(PlayToBreak, EndsJustBeforeTheNextCut)
{
    auto doc = cdDocument(30.5);
    // The break on 10, moved 120 ms earlier, cuts at 9880 ms, so playing from second 3 stops 1 ms
    // before it, at 9879.
    ASSERT_EQ(setBreakAt(*doc, 10, true), BreakEdit::Set);
    ASSERT_TRUE(setOffsetAt(*doc, 10, -120));
    rebuildTrackTable(*doc);
    EXPECT_EQ(playToBreakEndMs(*doc, 3), 9879);
    // After the last break: the second before the last whole one (29).
    EXPECT_EQ(playToBreakEndMs(*doc, 10), 28999);
    auto shortDoc = cdDocument(0.5);
    EXPECT_EQ(playToBreakEndMs(*shortDoc, 0), 0) << "under a second: to the end";
}

// Loading, for each way a file can be refused: the outcome, its text, and a
// document left exactly as it was.
TEST(LoadRecording, RefusalsLeaveTheDocumentAsItWas)
{
    TempDir dir;
    const std::string good = (dir / "good.wav").string();
    // 4.5 s made of 2 s of tone, 1 s of silence and 1.5 s of tone: the document that every refusal
    // must leave alone.
    WavBuilder().tone(2.0).silence(1.0).tone(1.5).write(good);
    // Five bytes of text, with no RIFF header at all.
    writeFile(dir / "text.wav", {'h', 'e', 'l', 'l', 'o'});
    // Format tag 2 with 4-bit samples, a format the load refuses.
    WavBuilder({2, 1, 8000, 4, false}).raw(std::vector<uint8_t>(800, 0)).write(dir / "adpcm.wav");
    // One 8-bit mono frame a second, so the 100001 declared bytes are 100001 seconds, past the
    // 100000 seconds the table holds. The padding of 128s makes the file really hold every
    // declared byte, so the length alone decides the outcome.
    std::vector<uint8_t> tooLong = WavBuilder({1, 1, 1, 8, false}).declaredDataSize(100001).bytes();
    tooLong.resize(tooLong.size() + 100001, 128);
    writeFile(dir / "long.wav", tooLong);

    const struct {
        const char* name;
        LoadOutcome outcome;
        const char* text;
    } cases[] = {
        {"missing.wav", LoadOutcome::CannotOpen, msg::kCannotOpen},
        {"text.wav", LoadOutcome::NotWav, msg::kNotWav},
        {"adpcm.wav", LoadOutcome::FormatRefused, msg::kFormatRefused},
        {"long.wav", LoadOutcome::TooLong, msg::kTooLong},
    };
    auto doc = makeDocument();
    ASSERT_TRUE(loadRecording(*doc, good).loaded());
    ASSERT_EQ(setBreakAt(*doc, 2, true), BreakEdit::Set);
    // The snapshot is taken after a break is set on 2, so each refusal can be checked against both
    // the header fields and the marks.
    const auto before = std::make_unique<Document>(*doc);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LoadResult r = loadRecording(*doc, (dir / c.name).string());
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.message, c.text);
        EXPECT_FALSE(r.loaded());
        // WaveInfo is compared as raw bytes, so every one of its fields must be exactly as it was
        // before.
        EXPECT_EQ(std::memcmp(&doc->waveInfo, &before->waveInfo, sizeof(WaveInfo)), 0);
        EXPECT_EQ(doc->secondRowCount, before->secondRowCount);
        EXPECT_EQ(doc->breakCount, 1);
        EXPECT_TRUE(hasBreakAt(*doc, 2));
    }
}

TEST(LoadRecording, OpenForgetsBreaksAndReloadKeepsThoseStillListed)
{
    TempDir dir;
    const std::string path = (dir / "rec.wav").string();
    WavBuilder().tone(2.0).silence(1.0).tone(1.5).write(path); // 4.5 s: seconds 0..4
    auto doc = makeDocument();
    // Silence is judged against the default zero level, so second 2, which lies inside the
    // silence, reads as having no sound.
    doc->zeroLevel = kZeroLevelDefault;
    int headers = 0;
    int seconds = 0;
    // The observer counts its callbacks: the header is reported once, and each second after second
    // 0 is reported once.
    LoadObserver observer;
    observer.headerAccepted = [&](const Document&) { ++headers; };
    observer.seconds.after = [&](int32_t) { ++seconds; };
    ASSERT_TRUE(loadRecording(*doc, path, observer).loaded());
    EXPECT_EQ(headers, 1);
    EXPECT_EQ(seconds, 4) << "seconds 1 to 4 are reported";
    // 4.5 s gives 6 rows, since 4.5 rounds up to 5 and one row is added.
    EXPECT_EQ(doc->secondRowCount, 6);
    EXPECT_EQ(doc->secondTable[2].sound, 0) << "second 2 lies in the silence";
    EXPECT_EQ(doc->secondTable[1].sound, 1);

    ASSERT_EQ(setBreakAt(*doc, 2, true), BreakEdit::Set);
    ASSERT_EQ(setBreakAt(*doc, 4, true), BreakEdit::Set);
    ASSERT_TRUE(setOffsetAt(*doc, 2, 120));
    // Re-load a shorter file under the same name: the break on 4 goes.
    WavBuilder().tone(2.0).silence(1.0).tone(0.5).write(path); // 3.5 s: seconds 0..3
    // Keeping breaks on load keeps marks and offsets only on seconds the new file still lists. 3.5
    // s lists seconds 0 to 3, so the break on 4 is lost and second 2 keeps its +120 ms.
    doc->keepBreaksOnLoad = 1;
    ASSERT_TRUE(loadRecording(*doc, path).loaded());
    EXPECT_EQ(doc->breakCount, 1);
    EXPECT_TRUE(hasBreakAt(*doc, 2));
    EXPECT_EQ(offsetOf(*doc, 2), 120);

    // Without keepBreaksOnLoad, the load clears every break and every offset.
    doc->keepBreaksOnLoad = 0;
    ASSERT_TRUE(loadRecording(*doc, path).loaded());
    EXPECT_EQ(doc->breakCount, 0);
    EXPECT_EQ(offsetOf(*doc, 2), 0);

    // Re-load a file grown past every second a load has listed: neither the
    // break once on 4 nor anything on the seconds never listed comes back.
    WavBuilder().tone(2.0).silence(1.0).tone(5.5).write(path); // 8.5 s: seconds 0..8
    // The previous load already cleared every mark, so keeping them now brings nothing back,
    // neither on second 4, which once held a break, nor on seconds 5 to 8, which never did.
    doc->keepBreaksOnLoad = 1;
    ASSERT_TRUE(loadRecording(*doc, path).loaded());
    EXPECT_EQ(doc->breakCount, 0);
    EXPECT_EQ(doc->trackCount, 1);
    for (int second = 0; second <= 8; ++second) {
        EXPECT_FALSE(hasBreakAt(*doc, second)) << second;
        EXPECT_EQ(offsetOf(*doc, second), 0) << second;
    }
}

} // namespace
} // namespace qs::test
