/*
 * Decides, before anything is written, what each track of a cut plan becomes: its name, its path
 * in the folder, and either a WAV trailer of tags or a FLAC stream format. planTracks gathers
 * these into PlannedTrack values. refuseSourceAsTrack then checks them by path, and findExisting
 * by name within an open folder. All failure texts go through fileFailure.
 */
#include "export/TrackPlan.h"

#include "core/text/MessageTexts.h"
#include "core/text/Paths.h"
#include "core/text/TrackNaming.h"
#include "export/FlacTrack.h"
#include "export/InfoChunk.h"
#include "export/TrackTags.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>

namespace qs {

std::string fileFailure(const char* verb, const std::string& path, const std::string& reason)
{
    return std::string("Can not ") + verb + " the file " + path + ": " + reason;
}

std::string fileFailure(const char* verb, const std::string& path, int error)
{
    return fileFailure(verb, path, std::strerror(error));
}

std::string sourceChangedText(const std::string& path)
{
    return msg::recordingChanged(path);
}

std::string folderName(const std::string& folder)
{
    return shownFolder(folder);
}

std::string existingTracksText(const std::vector<std::string>& names, const std::string& folder)
{
    // At most ten names are listed and more end in ", ....": twelve names give the first ten and
    // that mark, while exactly ten end in a plain full stop.
    constexpr size_t kListed = 10;
    std::string text = std::to_string(names.size()) +
                       (names.size() == 1 ? " track file already exists in " : " track files already exist in ") +
                       folderName(folder) + ": ";
    for (size_t i = 0; i < names.size() && i < kListed; ++i)
        text += (i > 0 ? ", " : "") + names[i];
    text += names.size() > kListed ? ", ...." : ".";
    return text;
}

std::string formatRefusal(const CutPlan& plan, const GenerationOptions& options)
{
    if (options.format != OutputFormat::Flac)
        return {};
    const std::string refusal = flacRefusal(plan.info);
    // An empty refusal from flacRefusal passes through unchanged, meaning the tracks can be
    // written.
    return refusal.empty() ? refusal : "Can not write FLAC tracks of " + plan.sourcePath + ": " + refusal;
}

std::vector<std::string> trackNames(const CutPlan& plan, const GenerationOptions& options)
{
    // Only WAV with no pattern keeps the plan's own names; any pattern, or FLAC, names the tracks
    // through trackFileNames with the format's extension.
    if (options.format == OutputFormat::Wav && options.namePattern.empty()) {
        std::vector<std::string> names;
        for (const TrackCut& cut : plan.tracks)
            names.push_back(cut.fileName);
        return names;
    }
    TrackNaming naming;
    naming.pattern = options.namePattern;
    naming.extension = options.format == OutputFormat::Flac ? ".flac" : ".wav";
    naming.portable = options.portableNames;
    return trackFileNames(static_cast<int>(plan.tracks.size()), options.texts, naming);
}

std::vector<PlannedTrack> planTracks(const CutPlan& plan, const std::string& folder,
                                     const GenerationOptions& options)
{
    const std::vector<std::string> names = trackNames(plan, options);
    const int count = static_cast<int>(plan.tracks.size());
    std::vector<PlannedTrack> tracks(plan.tracks.size());
    for (int k = 0; k < count; ++k) {
        PlannedTrack& t = tracks[static_cast<size_t>(k)];
        t.cut = plan.tracks[static_cast<size_t>(k)];
        t.name = names[static_cast<size_t>(k)];
        // The cut's fileName is overwritten so that it matches the planned name.
        t.cut.fileName = t.name;
        t.path = folder + t.name;
        const bool tagged = options.texts.anyText();
        if (options.format == OutputFormat::Wav) {
            if (tagged)
                t.trailer = wavTrailer(trackTags(options.texts, k, count), t.cut.byteCount);
        } else {
            t.flac = flacStreamFormat(plan.info, options.flacLevel,
                                      tagged ? vorbisComments(trackTags(options.texts, k, count))
                                             : std::vector<VorbisComment>{});
        }
    }
    return tracks;
}

std::string refuseSourceAsTrack(const struct stat& source, const std::vector<PlannedTrack>& tracks)
{
    for (const PlannedTrack& t : tracks) {
        struct stat st {};
        // stat follows links and identity is device plus inode, so a link or another spelling of
        // the source matches. A name that cannot be stat'ed is not refused here.
        if (::stat(t.path.c_str(), &st) == 0 && st.st_dev == source.st_dev && st.st_ino == source.st_ino)
            return fileFailure("write", t.path, "it is the source file itself. Choose another output folder.");
    }
    return {};
}

std::string findExisting(int dirFd, const std::vector<PlannedTrack>& tracks, std::vector<std::string>& existing)
{
    for (const PlannedTrack& t : tracks) {
        struct stat st {};
        // Since links are not followed, a link at the name counts as taken whatever it points to.
        // Only ENOENT means the name is free; any other failure is reported with its errno.
        if (::fstatat(dirFd, t.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue;
            return fileFailure("create", t.path, errno);
        }
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
            return fileFailure("write", t.path, "it is not a regular file.");
        existing.push_back(t.name);
    }
    return {};
}

} // namespace qs
