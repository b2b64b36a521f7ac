// Break point files on the disk: a file written never half-exists, and one
// that cannot be written leaves nothing behind, whatever the length of its
// name; a file read is a regular file, and nothing else is waited on.

#include "core/interchange/WholeTextFile.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace qs::test {
namespace {

std::string contents(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every name in the folder, hidden ones too.
std::vector<std::string> names(const std::filesystem::path& folder)
{
    std::vector<std::string> all;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        all.push_back(e.path().filename().string());
    std::sort(all.begin(), all.end());
    return all;
}

TEST(TextFiles, AWriteReplacesWholeOrLeavesNothing)
{
    TempDir dir;
    const std::string cue = (dir / "side.cue").string();
    EXPECT_EQ(writeFileAtomically(cue, "first\n"), "");
    EXPECT_EQ(writeFileAtomically(cue, "second\n"), "");
    EXPECT_EQ(contents(cue), "second\n");

    // A link at the name is replaced, its target left alone.
    writeFile(dir / "target.cue", {'t'});
    std::filesystem::create_symlink(dir / "target.cue", dir / "link.cue");
    EXPECT_EQ(writeFileAtomically((dir / "link.cue").string(), "mine\n"), "");
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "link.cue"));
    EXPECT_EQ(contents(dir / "target.cue"), "t");

    std::filesystem::create_directory(dir / "taken.cue");
    EXPECT_EQ(writeFileAtomically((dir / "taken.cue").string(), "x\n"), "Is a directory");
    EXPECT_EQ(writeFileAtomically((dir / "gone" / "side.cue").string(), "x\n"), "No such file or directory");
    EXPECT_EQ(names(dir.path()), (std::vector<std::string>{"link.cue", "side.cue", "taken.cue", "target.cue"}))
        << "no hidden file is left behind";
}

// Every name up to 255 bytes (the most a folder entry holds) is written:
// the hidden file beside it is never longer than the name itself allows.
TEST(TextFiles, AWriteTakesAnyNameTheFolderTakes)
{
    TempDir dir;
    for (const size_t length : {5u, 8u, 247u, 248u, 250u, 255u}) {
        const std::string name = std::string(length - 4, 'n') + ".cue";
        EXPECT_EQ(writeFileAtomically((dir / name).string(), "x\n"), "") << length;
        EXPECT_EQ(contents(dir / name), "x\n");
        std::filesystem::remove(dir / name);
    }
    EXPECT_TRUE(names(dir.path()).empty());
}

// Reading waits on nothing: a FIFO without a writer, a pipe, a device are
// refused at once. A read that hangs is freed by a writer and fails the test.
TEST(TextFiles, OnlyARegularFileIsRead)
{
    TempDir dir;
    const std::string fifo = (dir / "x.cue").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    std::filesystem::create_directory(dir / "folder.cue");
    writeFile(dir / "side.cue", {'0', '\n'});
    const std::string notRegular = "is not a regular file: give a cue sheet, a label file or a list of times";
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {fifo, notRegular},
        {"/dev/fd/" + std::to_string(pipeEnds[0]), notRegular},
        {"/dev/null", notRegular},
        {(dir / "folder.cue").string(), "is a folder: give a cue sheet, a label file or a list of times"},
        {(dir / "none.cue").string(), "cannot be opened: No such file or directory"},
        {(dir / "side.cue").string(), ""},
    };
    for (const auto& c : cases) {
        auto reading = std::async(std::launch::async, [&] { return readBreakPointFile(c.path); });
        if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << c.path << " was waited on";
            const int unblock = ::open(c.path.c_str(), O_WRONLY | O_NONBLOCK);
            if (unblock >= 0)
                ::close(unblock);
            ::close(pipeEnds[1]);
            pipeEnds[1] = -1;
        }
        const TextFile file = reading.get();
        EXPECT_EQ(file.error, c.error) << c.path;
    }
    ::close(pipeEnds[0]);
    if (pipeEnds[1] >= 0)
        ::close(pipeEnds[1]);
}

} // namespace
} // namespace qs::test
