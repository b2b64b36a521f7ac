#pragma once
// The recording as a generation reads it: the descriptor the load kept (the
// plan's source), or for a plan of no load the file opened once, before
// anything is written; every track is read through that one descriptor, so a
// file moved or renamed over the recording's path meanwhile changes nothing.
// When it is opened the path must still name the loaded file, unchanged
// (RecordingFile::look), and it must still read as the WAV that was loaded
// (the same header walk, all of the audio that was loaded still there); a
// rewrite in place afterwards (its size, modification or change time moved)
// is found by check(), and a track that read across one is never kept.

#include "core/document/CutPlan.h"
#include "core/wave/ByteStream.h"

#include <memory>
#include <string>
#include <sys/stat.h>

namespace qs {

class LoadedSource {
public:
    // Takes plan's source (or opens its path) and checks it against the load
    // and the plan: empty, or "Can not open the file <source>: <reason>",
    // "Can not read the file ...", or sourceChangedText.
    std::string open(const CutPlan& plan);

    int fd() const { return stream_->fd(); }
    const struct stat& opened() const { return opened_; }

    // Empty while the file is as it was opened; else why not (the "has
    // changed" text, or a failed look's). Safe from any thread.
    std::string check() const;

private:
    std::unique_ptr<FileByteStream> stream_;
    struct stat opened_ {};
    std::string path_;
};

} // namespace qs
