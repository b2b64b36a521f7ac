/*
 * Turns a FinderResult and the settings it came from into the sentences a person reads: a one-line
 * status, advice when no cut was found, the text of the threshold field, one track's length
 * against the sleeve's, and fixed tooltip texts. finderStatus builds its line clause by clause, in
 * a fixed order: the track count, the sleeve fit, the valleys, then the threshold and the floor.
 * Every level is printed through decibelText. The functions keep no state.
 */
#include "core/analysis/FinderTexts.h"

#include <cmath>
#include <cstdio>

namespace qs {

namespace {

// Only exactly 1 takes the singular, so 0 reads "0 tracks".
std::string count(long n, const char* one, const char* many)
{
    return std::to_string(n) + ' ' + (n == 1 ? one : many);
}

} // namespace

std::string decibelText(double db)
{
    char text[32];
    // Rounding -0.4 gives -0.0, which %.0f would print as "-0 dB"; a rounded zero is replaced by
    // +0.0 so it prints "0 dB".
    std::snprintf(text, sizeof text, "%.0f dB", std::round(db) == 0.0 ? 0.0 : std::round(db));
    return text;
}

std::string finderStatus(const FinderResult& result, const FinderSettings& settings)
{
    const long cuts = static_cast<long>(result.cuts.size());
    // gapCuts counts the cuts of kind Gap, so every other cut is counted here as a valley.
    const long valleys = cuts - result.gapCuts();
    std::string text;
    if (cuts == 0)
        text = "No track breaks found";
    else
        text = count(cuts + 1, "track", "tracks") + " found";
    if (!result.lengths.empty()) {
        long differ = 0;
        for (const TrackLength& t : result.lengths)
            differ += t.differs ? 1 : 0;
        char speed[32];
        // speed is a ratio of found to sleeve lengths: 1.005 prints "100.5 %".
        std::snprintf(speed, sizeof speed, "%.1f %%", result.speed * 100.0);
        text += " to fit the sleeve's lengths (played at " + std::string(speed) + ")";
        if (differ > 0)
            text += "; " + count(differ, "track differs", "tracks differ") + " from the sleeve by more than " +
                    std::to_string(static_cast<int>(kLengthDiffersSeconds)) + " s";
    } else if (settings.preset == FinderPreset::Live && valleys == cuts && cuts > 0) {
        text += " at the quietest moments between songs";
    }
    // Leaves out the valley clause in exactly the case the Live phrase above already covers.
    if (valleys > 0 && !(settings.preset == FinderPreset::Live && result.lengths.empty() && valleys == cuts))
        text += "; " + count(valleys, "cut lies", "cuts lie") + " in the music's quietest moments, not in silence";
    text += "; gaps quieter than " + decibelText(result.thresholdDb);
    text += "; the quietest passage of the recording is at " + decibelText(result.floorDb) + '.';
    return text;
}

std::string finderAdvice(const FinderResult& result, const FinderSettings& settings)
{
    if (!result.cuts.empty())
        return std::string();
    if (settings.preset == FinderPreset::Live)
        return "No quiet moments between songs long enough apart. Lower the minimum track length, or choose "
               "Exactly N tracks.";
    // Music whose median is under 10 dB over the floor has no gap to find: a floor of -40 dB with
    // music at -34 dB differs by 6 dB and gets this advice.
    if (result.musicDb - result.floorDb < 10.0)
        return "The recording is about as loud everywhere (" + decibelText(result.floorDb) + " at its quietest, " +
               decibelText(result.musicDb) + " most of the time): no gap stands out. Choose Exactly N tracks, "
               "best with the sleeve's track lengths.";
    return "No silent gaps. For a live recording without pauses, try the Live preset or Exactly N tracks.";
}

std::string thresholdUsedText(const FinderResult& result)
{
    return decibelText(result.thresholdDb) + (result.automaticThreshold ? " (automatic)" : "");
}

std::string lengthComparison(const TrackLength& length)
{
    std::string text = lengthText(length.found) + " (sleeve " + lengthText(length.expected);
    if (length.differs) {
        // The sign of d picks the word and lround of its size gives the seconds: found 232 s
        // against a sleeve length of 225 s gives "7 s longer: listen".
        const double d = length.found - length.expected;
        text += ", " + std::to_string(std::lround(std::fabs(d))) + " s " + (d > 0 ? "longer" : "shorter") + ": listen";
    }
    return text + ')';
}

const char* presetTip()
{
    return "What kind of recording this is. Vinyl: gaps of surface noise of 1.5 s or more. Tape: gaps of hiss of "
           "2 s or more. Live: no silence, so cuts go where the sound dips between songs (applause fading, an "
           "announcement); tracks of 45 s or more.";
}

const char* minGapTip()
{
    return "Minimum gap, in seconds: a quiet stretch between tracks must last this long, counted from where the "
           "music fades under the threshold to where the next music starts. Shorter pauses inside a piece are "
           "not gaps.";
}

const char* minTrackTip()
{
    return "Minimum track, in seconds: no proposed track is shorter. Gaps closer together than this keep only "
           "the quieter and longer one.";
}

const char* thresholdTip()
{
    return "Threshold, in dB below full scale (dBFS): a gap is quieter than this. Automatic takes the "
           "recording's own silence (its lead-in, run-out or quietest second) and a few dB over it. Raise it "
           "(towards 0) when gaps are missed, lower it when quiet music is taken for a gap.";
}

const char* durationsTip()
{
    return "The sleeve's track lengths (m:ss each, from the titles' track list): the cuts go where the tracks "
           "come out nearest to them, allowing for rounding, a few seconds off per track and a turntable up to "
           "2 % fast or slow.";
}

} // namespace qs
