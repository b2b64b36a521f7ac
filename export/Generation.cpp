/*
 * Runs a generation on the calling thread: checks the refusals and FLAC's encoder, plans the
 * names, opens the folder and source, finds existing names and puts them to the observer, removes
 * leftovers, and only then hands the tracks to TrackWriters with one or two writing threads. A
 * message from any step ends the run before any track is written. existingTrackNames repeats the
 * early checks so a front end can see clashing names beforehand.
 */
#include "export/Generation.h"

#include "export/LoadedSource.h"
#include "export/TrackWriters.h"

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>
#include <thread>

namespace qs {

namespace {

// Below these many bytes of the source one writing thread does it all: a
// second one saves less than it costs to start. (FLAC's bytes cost more.)
constexpr int64_t kTwoWavWritersFrom = int64_t{16} << 20;
constexpr int64_t kTwoFlacWritersFrom = int64_t{2} << 20;

int writingThreads(const CutPlan& plan, const GenerationOptions& options)
{
    // hardware_concurrency returns 0 when it cannot tell, which also gives one thread.
    if (plan.tracks.size() < 2 || std::thread::hardware_concurrency() < 2)
        return 1;
    int64_t total = 0;
    for (const TrackCut& cut : plan.tracks)
        total += cut.byteCount;
    // Three WAV tracks totalling 10 MiB get one thread; the same tracks as FLAC get two.
    return total >= (options.format == OutputFormat::Flac ? kTwoFlacWritersFrom : kTwoWavWritersFrom) ? 2 : 1;
}

} // namespace

std::vector<ProgressStep> progressSteps(int64_t byteCount)
{
    std::vector<ProgressStep> steps;
    if (byteCount <= 0)
        return steps;
    const double total = static_cast<double>(byteCount);
    // The value shown before copying byte `copied`; it never falls as copied
    // grows, so each change can be found by bisection.
    const auto percentAt = [&](int64_t copied) {
        // With byteCount 200: copied 0 gives 0, copied 1 gives 100 - 99 = 1, copied 3 gives 2, and
        // copied 199 gives 100.
        return 100 - static_cast<int>(static_cast<double>(byteCount - copied) / total * 100.0);
    };
    int shown = 0;
    int64_t from = 0;
    // The last byte's value is the highest, so the loop stops once it has been emitted; 0 is never
    // a step.
    while (percentAt(byteCount - 1) > shown) {
        int64_t lo = from, hi = byteCount - 1;
        // Bisection for the first byte from `from` on whose value exceeds the one shown.
        while (lo < hi) {
            const int64_t mid = lo + (hi - lo) / 2;
            if (percentAt(mid) > shown)
                hi = mid;
            else
                lo = mid + 1;
        }
        // The value found may skip several percentages: with byteCount 50, copied 1 gives 2
        // directly.
        shown = percentAt(lo);
        steps.push_back({lo, shown});
        from = lo + 1;
    }
    return steps;
}

std::string wholeTracksText(const std::vector<int>& missing, int planned)
{
    std::string text = std::to_string(planned - static_cast<int>(missing.size())) + " of " +
                       std::to_string(planned) + " whole";
    if (missing.empty())
        return text;
    // Runs of three or more tracks as ranges, the others one by one.
    struct Item {
        std::string text;
        size_t tracks = 0;
    };
    std::vector<Item> items;
    for (size_t i = 0; i < missing.size();) {
        size_t j = i;
        // missing must be ascending for a run to be recognised; each run is extended while the
        // next track follows directly.
        while (j + 1 < missing.size() && missing[j + 1] == missing[j] + 1)
            ++j;
        // Missing {0, 3, 4, 5, 12} gives items 1, 4-6 and 13; a run of two stays two items.
        if (j - i >= 2)
            items.push_back({std::to_string(missing[i] + 1) + "-" + std::to_string(missing[j] + 1), j - i + 1});
        else
            for (size_t t = i; t <= j; ++t)
                items.push_back({std::to_string(missing[t] + 1), 1});
        i = j + 1;
    }
    constexpr size_t kItemsShown = 4;
    size_t more = 0;
    // Tracks past the fourth item are counted, a range item by all its tracks.
    for (size_t i = kItemsShown; i < items.size(); ++i)
        more += items[i].tracks;
    items.resize(std::min(items.size(), kItemsShown));
    text += missing.size() == 1 ? "; track " : "; tracks ";
    for (size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : ", ") + items[i].text;
    if (more > 0)
        text += " and " + std::to_string(more) + " more";
    return text + " not written";
}

std::vector<std::string> existingTrackNames(const CutPlan& plan, const std::string& folder,
                                           const GenerationOptions& options)
{
    std::vector<std::string> existing;
    // The same refusals generateTracks checks first, so no names are shown for a run that would
    // never ask.
    if (!formatRefusal(plan, options).empty() || plan.tracks.empty() ||
        (options.format == OutputFormat::Flac && !options.flacEncoder))
        return existing;
    const std::vector<PlannedTrack> tracks = planTracks(plan, folder, options);
    // An empty folder means the working directory; a folder that cannot be opened yields no names.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return existing;
    if (!findExisting(fd, tracks, existing).empty())
        existing.clear();
    ::close(fd);
    return existing;
}

GenerationResult generateTracks(const CutPlan& plan, const std::string& folder, const GenerationObserver& observer)
{
    return generateTracks(plan, folder, observer, GenerationOptions{});
}

GenerationResult generateTracks(const CutPlan& plan, const std::string& folder, const GenerationObserver& observer,
                                const GenerationOptions& options)
{
    GenerationResult result;
    result.message = formatRefusal(plan, options);
    if (result.message.empty() && options.format == OutputFormat::Flac && !options.flacEncoder)
        result.message = "Can not write FLAC tracks of " + plan.sourcePath + ": no FLAC encoder is at hand.";
    if (!result.message.empty() || plan.tracks.empty())
        return result;
    std::vector<PlannedTrack> tracks = planTracks(plan, folder, options);

    OutputFolder output;
    if (result.message = output.open(folder, tracks.front().path, options.makeFolder); !result.message.empty())
        return result;
    LoadedSource source;
    if (result.message = source.open(plan); !result.message.empty())
        return result;
    if (result.message = refuseSourceAsTrack(source.opened(), tracks); !result.message.empty())
        return result;
    std::vector<std::string> existing;
    if (result.message = findExisting(output.fd(), tracks, existing); !result.message.empty())
        return result;
    if (!existing.empty()) {
        // An unset replaceExisting counts as No.
        const ExistingAnswer answer = observer.replaceExisting ? observer.replaceExisting(existing) : ExistingAnswer::No;
        if (answer == ExistingAnswer::No) {
            result.existing = std::move(existing);
            return result;
        }
        for (PlannedTrack& t : tracks) {
            // Only names found existing may be replaced; keepIfWhole further requires
            // WriteMissing.
            t.mayReplace = std::find(existing.begin(), existing.end(), t.name) != existing.end();
            t.keepIfWhole = t.mayReplace && answer == ExistingAnswer::WriteMissing;
        }
    }
    // Only now is the run sure to write: a refused one leaves the folder as it was.
    output.removeLeftovers();

    const JobContext context{plan, source, output, options};
    TrackWriters writers(tracks, context, folder, observer, writingThreads(plan, options));
    return writers.run();
}

} // namespace qs
