// Break point files on the disk: a file written never half-exists, and one
// that cannot be written leaves nothing behind. (Reading them is the CLI's
// --import's, tested there.)

#include "core/interchange/WholeTextFile.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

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

} // namespace
} // namespace qs::test
