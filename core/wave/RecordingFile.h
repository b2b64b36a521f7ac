#pragma once
// The loaded recording's file, held open from the load on: one descriptor and
// the file's identity as the load found it. Every later read of the
// recording (a split, Generate Files, the analysis, the waveform, playback)
// goes through this descriptor, or first asks look() whether the path still
// names the same, unchanged file: a file moved or written over the recording
// after the load is never read as if it were the loaded one.
//
// The change time is part of the identity because the modification time is
// not enough: a rewrite in place that keeps the size and puts the old
// modification time back (dd conv=notrunc, then touch -r; rsync --inplace -t)
// leaves size and mtime as they were, but the kernel moves ctime on every
// write and every utimensat, and nobody can set it back.

#include <cstdint>
#include <memory>
#include <string>

struct stat;

namespace qs {

struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedSec = 0;
    int64_t modifiedNsec = 0;
    int64_t changedSec = 0;
    int64_t changedNsec = 0;
    uint64_t links = 0; // not compared: see sameContent

    static FileIdentity of(const struct stat& st);
    // The same file (device and inode) with the same content.
    bool operator==(const FileIdentity& other) const;
    // The same bytes as far as the file system can tell: size, mtime and
    // ctime. A ctime moved together with the link count is taken for the
    // link change it comes with (a hard link made to the recording, or its
    // name renamed over or removed while it is read through the descriptor,
    // which reads on unharmed); a rewrite that also makes or drops a link
    // in the same breath is beyond what the times can tell.
    bool sameContent(const FileIdentity& now) const;
};

enum class FileLook {
    Same,    // the path names the file loaded, unchanged
    Changed, // another file under the path, or the loaded one changed
    Gone,    // the path can no longer be looked up (error says why)
};

class RecordingFile {
public:
    // Opens path read-only and takes its identity. Nothing (errno set) when it
    // cannot be opened, or is no regular file: a folder opens on Linux but has
    // no bytes (EISDIR), a pipe or a device has no size and may never end
    // (EINVAL).
    static std::shared_ptr<const RecordingFile> open(const std::string& path);
    ~RecordingFile();
    RecordingFile(const RecordingFile&) = delete;
    RecordingFile& operator=(const RecordingFile&) = delete;

    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    const FileIdentity& identity() const { return identity_; }

    // Whether the path still names this file, unchanged since it was opened;
    // error is errno when Gone, or when the descriptor could not be looked at
    // (then Changed).
    FileLook look(int& error) const;
    // Whether the file behind the descriptor is unchanged in content
    // (FileIdentity::sameContent); error as for look.
    bool contentUnchanged(int& error) const;

private:
    RecordingFile(int fd, std::string path, const FileIdentity& identity);

    int fd_ = -1;
    std::string path_;
    FileIdentity identity_;
};

// "Is this the same recording?", for every reader that holds one: the same
// load, or loads of the same file with the same content (FileIdentity's ==);
// two that loaded nothing (both null) are the same too.
bool sameRecording(const std::shared_ptr<const RecordingFile>& a, const std::shared_ptr<const RecordingFile>& b);

} // namespace qs
