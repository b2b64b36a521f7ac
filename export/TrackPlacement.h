#pragma once
// Where a track's file lives while it is written and how it gets its name.
//
// The promises: a track file never half-exists under its name. Each track is
// written into a new hidden file in the output folder (created exclusively,
// never through a link) and takes its name only once it is whole, on disk
// and closed without error. A name that holds a symbolic link is replaced as
// a name, its target never written. A file that turns up at a track's name
// after the generation began is never replaced, unless it was there before
// and the user agreed to replace it. Hidden files a killed generation left
// are removed by the next one into that folder that is sure to write, and
// only they: names of exactly the hidden form, regular files of this user.
// One generation at a time writes into a folder: the folder is held under an
// advisory lock throughout. Once the tracks have their names the folder is
// synced, so the names survive a power cut as the tracks' bytes do.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace qs {

// The prefix of the hidden files tracks are written to before their rename,
// followed by exactly kHiddenLetters of a-z and 0-9.
inline constexpr const char* kPartialPrefix = ".quillstone-partial-";
inline constexpr size_t kHiddenLetters = 10;

// A name of exactly the hidden files' form: another file that merely starts
// with the prefix is the user's.
bool isHiddenName(const std::string& name);

// The output folder, open and locked for the whole generation.
class OutputFolder {
public:
    OutputFolder() = default;
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    // Opens and locks folder (ending in "/", or empty for the working
    // directory); with make, a missing folder is made first, parents and
    // all. A failure is said as creating the first track would say it
    // ("Can not create the file <firstTrack>: <reason>"), or "Another
    // generation is writing into <folder>."; empty on success.
    std::string open(const std::string& folder, const std::string& firstTrack, bool make);

    int fd() const { return fd_; }

    // Removes the hidden files a killed generation left: regular files of
    // this user whose names are of exactly the hidden form (isHiddenName).
    // While the lock is held no other generation is writing one. Call it
    // only once the generation is sure to write.
    void removeLeftovers() const;

    // Makes the renames into the folder durable (fsync of the folder). 0, or
    // the errno of the failure; a file system that syncs no folders is 0.
    int sync() const;

    // A new hidden file, created exclusively and never through a link, open
    // for writing; its name in `hidden`. -1 with errno set when none can be
    // made. Safe to call from two threads at once.
    int createHidden(std::string& hidden);

    // Gives the hidden file `hidden` the name `name`. Unless mayReplace, a
    // name that is taken stays as it is and the answer is EEXIST; where the
    // file system cannot rename without replacing, a hard link and an unlink
    // do the same. 0, or the errno of the failure (the hidden file is then
    // still there).
    int place(const std::string& hidden, const std::string& name, bool mayReplace) const;

    // Before a replacing place(): gives the regular file at `name` a second,
    // hidden name, so the rename only drops a link, and the old file's
    // blocks are freed when that hidden name is removed, on another thread
    // (for a long track a file system takes a tenth of a second or more).
    // Empty when name holds no regular file or no hard link can be made;
    // the rename then frees the file itself. A name set aside by a
    // generation that was killed goes with the leftovers.
    std::string setAside(const std::string& name);

    // Removes a hidden file (a track that will not be finished).
    void discard(const std::string& hidden) const;

private:
    std::string hiddenName();

    int fd_ = -1;
    std::mutex randomLock_;
    std::mt19937_64 random_{std::random_device{}()};
};

// Removes the hidden names of replaced files on a thread of its own, started
// with the first one, so that freeing their blocks never holds up the thread
// that names the tracks.
class FileReaper {
public:
    explicit FileReaper(const OutputFolder& folder) : folder_(folder) {}
    ~FileReaper(); // removes what is left, waiting
    FileReaper(const FileReaper&) = delete;
    FileReaper& operator=(const FileReaper&) = delete;

    void remove(std::string hidden);
    // Waits until every name handed over is removed, calling pump every
    // `every` meanwhile.
    void finish(const std::function<void()>& pump, std::chrono::milliseconds every);

private:
    void run();

    const OutputFolder& folder_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::string> names_; // under lock_
    bool ending_ = false;            // under lock_
    bool ended_ = false;             // under lock_
    std::thread thread_;
};

} // namespace qs
