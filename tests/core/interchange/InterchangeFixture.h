#pragma once
// What the interchange tests share: two recordings written once (an hour at
// 1000 frames a second, whose frames are milliseconds, and 20 s of CD rate,
// whose cuts fall between them), cuts set and read back as (second, offset)
// pairs, and the tables' runners.

#include "core/document/BreakPoints.h"
#include "core/document/CutPlan.h"
#include "core/document/Recording.h"
#include "core/interchange/BreakPointImport.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace qs::test {

// A break point and its offset; second 0 stands for the first track's start.
struct Cut {
    int second = 0;
    int offsetMs = 0;
    bool operator==(const Cut&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Cut& c)
{
    return os << c.second << (c.offsetMs < 0 ? "" : "+") << c.offsetMs;
}

inline std::unique_ptr<Document> load(const std::string& path)
{
    auto doc = makeDocument();
    LoadObserver quick;
    quick.measureSilence = false;
    EXPECT_TRUE(loadRecording(*doc, path, quick).loaded()) << path;
    doc->sourcePath = path;
    return doc;
}

// Second 0's offset (when set), then every break point with its offset.
inline std::vector<Cut> cutsOf(const Document& doc)
{
    std::vector<Cut> cuts;
    if (offsetOf(doc, 0) != 0)
        cuts.push_back({0, offsetOf(doc, 0)});
    for (int s = 1; s <= lastListed(doc); ++s)
        if (hasBreakAt(doc, s))
            cuts.push_back({s, offsetOf(doc, s)});
    return cuts;
}

inline void setCuts(Document& doc, const std::vector<Cut>& cuts)
{
    clearBreakPoints(doc);
    setOffsetAt(doc, 0, 0);
    for (const Cut& c : cuts) {
        if (c.second > 0) {
            ASSERT_EQ(setBreakAt(doc, c.second, true), BreakEdit::Set) << c;
        }
        ASSERT_TRUE(setOffsetAt(doc, c.second, c.offsetMs)) << c;
    }
    rebuildTrackTable(doc);
}

inline std::vector<Cut> placed(const BreakPointImport& imported)
{
    std::vector<Cut> cuts;
    for (const ImportedTime& t : imported.times)
        cuts.push_back({t.at.second, t.at.offsetMs});
    return cuts;
}

// An hour at 1000 frames a second (seconds 0 to 3599 listed), and 20 s of CD
// rate, both written once: a frame of the first is a millisecond, the second
// has the rate whose cuts fall between milliseconds.
class CueAndLabelFiles : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new TempDir;
        WavBuilder({1, 1, 1000, 8, false}).silence(3600.0).write(*dir / "side.wav");
        WavBuilder({1, 1, 44100, 8, false}).silence(20.0).write(*dir / "cd.wav");
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    void SetUp() override
    {
        hour = load((*dir / "side.wav").string());
        cd = load((*dir / "cd.wav").string());
    }

    // Imports text into doc, as the window's import does.
    std::vector<Cut> importInto(Document& doc, const std::string& text)
    {
        const BreakPointImport imported = importBreakPoints(text, doc);
        EXPECT_TRUE(imported.ok()) << imported.error << "\n" << text;
        applyImport(doc, imported);
        rebuildTrackTable(doc);
        return cutsOf(doc);
    }

    static inline TempDir* dir = nullptr;
    std::unique_ptr<Document> hour;
    std::unique_ptr<Document> cd;
};

// Each set of break points goes out and comes back: exactly through a label
// file and a list of times, within the cue's grid through a cue sheet.
inline const std::vector<std::vector<Cut>> kRoundTrips = {
    {},
    {{5, 0}},
    {{1, -500}, {2, 499}, {3, -499}, {60, 123}, {61, -77}, {3599, 500}},
    {{10, 500}, {11, -400}, {12, 0}},
    {{7, 250}, {1234, -1}, {2000, 1}, {3599, -500}},
    {{0, 300}, {600, 13}, {601, 27}, {1800, -333}},
    {{0, 499}, {1, 0}, {3598, 500}, {3599, 500}},
    {{0, 500}, {7, 0}},
};

// A file read as it should be: its format, where its times cut and the
// tracks' texts (unchecked when empty).
struct ImportQuirk {
    const char* name;
    std::string text;
    BreakPointFormat format;
    std::vector<Cut> cuts;
    std::vector<TrackText> tracks;
};

inline void expectQuirks(const Document& doc, const std::vector<ImportQuirk>& cases)
{
    for (const auto& c : cases) {
        const BreakPointImport imported = importBreakPoints(c.text, doc);
        EXPECT_TRUE(imported.ok()) << c.name << ": " << imported.error;
        EXPECT_EQ(imported.format, c.format) << c.name;
        EXPECT_EQ(placed(imported), c.cuts) << c.name;
        if (!c.tracks.empty()) {
            EXPECT_EQ(imported.trackTexts(), c.tracks) << c.name;
        }
    }
}

// A file refused with its line, and nothing imported.
struct ImportRefusal {
    std::string text;
    const char* error;
};

inline void expectRefusals(const Document& doc, const std::vector<ImportRefusal>& cases)
{
    for (const auto& c : cases) {
        const BreakPointImport imported = importBreakPoints(c.text, doc);
        EXPECT_EQ(imported.error, c.error) << c.text;
        EXPECT_TRUE(imported.times.empty()) << c.text;
    }
}

} // namespace qs::test
