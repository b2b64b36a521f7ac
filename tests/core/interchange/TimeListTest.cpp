// Lists of times: the three clock forms, titles after the time, read back
// exactly; a word that is no time is refused with its line.

#include "core/interchange/TimeList.h"
#include "tests/core/interchange/InterchangeFixture.h"

namespace qs::test {
namespace {

TEST_F(CueAndLabelFiles, TimeListRoundTripIsExact)
{
    for (const auto& cuts : kRoundTrips) {
        // The times in each of the three forms by turns, after the start.
        std::string text = cuts.empty() || cuts.front().second != 0 ? "0\n" : "";
        for (size_t i = 0; i < cuts.size(); ++i) {
            const int ms = cuts[i].second * 1000 + cuts[i].offsetMs;
            char line[64];
            if (i % 3 == 0)
                std::snprintf(line, sizeof line, "%d:%02d:%02d.%03d\n", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                              ms % 1000);
            else if (i % 3 == 1)
                std::snprintf(line, sizeof line, "%d:%02d.%03d\n", ms / 60000, ms / 1000 % 60, ms % 1000);
            else
                std::snprintf(line, sizeof line, "%d.%03d\n", ms / 1000, ms % 1000);
            text += line;
        }
        const auto back = load((*dir / "side.wav").string());
        EXPECT_EQ(importInto(*back, text), cuts) << text;
    }
}

TEST_F(CueAndLabelFiles, TimeListQuirksAreRead)
{
    expectQuirks(*hour, {
        // 62.5 s would be second 63 at -500, but 63.25 s needs second 63:
        // the first cut goes on second 62 at +500 instead.
        {"times: h:mm:ss.sss, m:ss.sss, seconds, blank lines",
         "0:00\n\n1:02.5\n0:01:03.250\n  64  \n0:59:59\n",
         BreakPointFormat::TimeList, {{0, 0}, {62, 500}, {63, 250}, {64, 0}, {3599, 0}}, {}},
        {"times: decimal comma, titles after the time, CRLF, BOM",
         "\xEF\xBB\xBF" "0:00 Intro\r\n3:25,5\tSecond song\r\n0:59:00,999 Last\r\n",
         BreakPointFormat::TimeList, {{0, 0}, {206, -500}, {3541, -1}},
         {{"Intro", ""}, {"Second song", ""}, {"Last", ""}}},
        {"times: no start given, the first track untitled",
         "3.25 Second\n", BreakPointFormat::TimeList, {{3, 250}}, {{}, {"Second", ""}}},
        {"times: under half a second moves the first track's start",
         "0.499\n7\n", BreakPointFormat::TimeList, {{0, 499}, {7, 0}}, {}},
        {"times: no-break spaces around a time, as a web page pastes them",
         "\xC2\xA0" "0:12" "\xC2\xA0" "\n", BreakPointFormat::TimeList, {{12, 0}}, {}},
        {"times: a cut half a second past the last second lies on it",
         "3599.5\n", BreakPointFormat::TimeList, {{3599, 500}}, {}},
    });
}

TEST_F(CueAndLabelFiles, TimeListRefusalsNameTheirLine)
{
    expectRefusals(*hour, {
        {"0\n12.5\n1:5\n", "line 3: '1:5' is not a time (h:mm:ss.sss, m:ss.sss or seconds)"},
        {"1:60.0\n", "line 1: '1:60.0' is not a time (h:mm:ss.sss, m:ss.sss or seconds)"},
        {"1:75:00\n", "line 1: '1:75:00' is not a time (h:mm:ss.sss, m:ss.sss or seconds)"},
        {"-3\n", "line 1: '-3' is not a time (h:mm:ss.sss, m:ss.sss or seconds)"},
        {"1e3\n", "line 1: '1e3' is not a time (h:mm:ss.sss, m:ss.sss or seconds)"},
        {"12.\n", "line 1: '12.' is not a time (h:mm:ss.sss, m:ss.sss or seconds)"},
    });
}

} // namespace
} // namespace qs::test
