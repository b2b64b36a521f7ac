#pragma once
// The ways a loaded recording is changed behind the program's back: another
// recording moved over its name, or written into it in place with its
// modification time put back (dd conv=notrunc, then touch -r; rsync
// --inplace -t), which leaves its name, inode, size and mtime as they were.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qs::test {

enum class SourceChange { MovedOver, WrittenIntoTimeKept };

inline const char* changeName(SourceChange how)
{
    return how == SourceChange::MovedOver ? "MovedOver" : "WrittenIntoTimeKept";
}

// Puts bytes (another recording of the same size) under path, as how says.
inline void changeSource(const std::string& path, const std::vector<uint8_t>& bytes, SourceChange how)
{
    if (how == SourceChange::MovedOver) {
        const std::string other = path + ".other";
        const int fd = ::open(other.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
        std::filesystem::rename(other, path);
        return;
    }
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    ASSERT_EQ(static_cast<size_t>(before.st_size), bytes.size());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC); // no O_TRUNC: in place
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    // The mtime put back; the kernel moves the ctime with every write and
    // every utimensat, but only as its coarse clock ticks: the time is put
    // back again until the ctime has moved off the loaded one.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    for (;;) {
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        struct stat now {};
        ASSERT_EQ(::stat(path.c_str(), &now), 0);
        ASSERT_EQ(now.st_size, before.st_size);
        ASSERT_EQ(now.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        if (now.st_ctim.tv_sec != before.st_ctim.tv_sec || now.st_ctim.tv_nsec != before.st_ctim.tv_nsec)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace qs::test
