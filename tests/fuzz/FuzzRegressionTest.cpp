// Hostile headers, each a few dozen bytes, through the fuzz entry (which
// aborts on any broken promise) and then through Open on its own, to pin what
// the user is told; and things chosen as a recording that are no file at all.
#include "core/text/MessageTexts.h"
#include "session/FormCreate.h"
#include "session/OpenReload.h"
#include "tests/fuzz/LoadCutEntry.h"
#include "tests/support/MemorySurface.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qs::test {
namespace {

// "RIFF" size "WAVE", then the chunks as given.
std::vector<uint8_t> riff(const std::vector<uint8_t>& chunks)
{
    std::vector<uint8_t> out{'R', 'I', 'F', 'F'};
    putLe32(out, static_cast<uint32_t>(chunks.size() + 4));
    out.insert(out.end(), {'W', 'A', 'V', 'E'});
    out.insert(out.end(), chunks.begin(), chunks.end());
    return out;
}

void chunk(std::vector<uint8_t>& out, const char* id, uint32_t size, const std::vector<uint8_t>& body = {})
{
    out.insert(out.end(), id, id + 4);
    putLe32(out, size);
    out.insert(out.end(), body.begin(), body.end());
}

std::vector<uint8_t> fmt(uint32_t tag, uint32_t channels, uint32_t rate, uint32_t blockAlign, uint32_t bits)
{
    std::vector<uint8_t> b;
    putLe16(b, tag);
    putLe16(b, channels);
    putLe32(b, rate);
    putLe32(b, rate * blockAlign);
    putLe16(b, blockAlign);
    putLe16(b, bits);
    return b;
}

// A file of the given "fmt " body and audio bytes, the data chunk declaring
// declared bytes.
std::vector<uint8_t> wav(const std::vector<uint8_t>& fmtBody, uint32_t declared, const std::vector<uint8_t>& audio)
{
    std::vector<uint8_t> c;
    chunk(c, "fmt ", static_cast<uint32_t>(fmtBody.size()), fmtBody);
    chunk(c, "data", declared, audio);
    return riff(c);
}

struct HostileCase {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* refusal; // the message box text, or nullptr when the file loads
};

std::vector<HostileCase> hostileCases()
{
    std::vector<uint8_t> huge;
    chunk(huge, "fmt ", 16, fmt(1, 1, 8000, 1, 8));
    chunk(huge, "JUNK", 0xFFFFFFFF); // claims 4 GiB the file does not hold
    chunk(huge, "data", 4, {1, 2, 3, 4});

    std::vector<uint8_t> nested;
    for (int i = 0; i < 50; ++i)
        nested.insert(nested.end(), {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'});
    chunk(nested, "fmt ", 16, fmt(1, 1, 4, 1, 8));
    chunk(nested, "data", 9, {128, 128, 128, 128, 255, 0, 128, 128, 7});

    std::vector<uint8_t> nanInf(8 * 6, 0);
    const uint64_t specials[] = {0x7FF8000000000000ull, 0x7FF0000000000000ull, 0xFFF0000000000000ull,
                                 0x0000000000000001ull, 0x8000000000000000ull, 0x7FEFFFFFFFFFFFFFull};
    for (size_t i = 0; i < 6; ++i)
        for (int b = 0; b < 8; ++b)
            nanInf[i * 8 + static_cast<size_t>(b)] = static_cast<uint8_t>(specials[i] >> (8 * b));

    std::vector<uint8_t> wideFrame(70000, 0x80);

    return {
        {"chunk_claims_more_than_the_file", riff(huge), msg::kNotWav},
        {"riff_nested_fifty_times", riff(nested), nullptr},
        {"extensible_without_its_guid", wav(fmt(0xFFFE, 2, 100, 4, 16), 8, std::vector<uint8_t>(8)), msg::kFormatRefused},
        {"rate_zero", wav(fmt(1, 2, 0, 4, 16), 8, std::vector<uint8_t>(8)), msg::kFormatRefused},
        {"empty_data_chunk", wav(fmt(1, 2, 100, 4, 16), 0, {}), nullptr},
        {"size_unknown_one_byte_at_1hz", wav(fmt(1, 1, 1, 1, 8), 0xFFFFFFFF, {200}), nullptr},
        {"top_rate_8bit", wav(fmt(1, 1, 0x7FFFFFFF, 1, 8), 3, {0, 255, 128}), nullptr},
        {"float64_nan_and_infinities", wav(fmt(3, 1, 2, 8, 64), 48, nanInf), nullptr},
        {"65535_channels_one_frame", wav(fmt(1, 65535, 1, 65535, 8), 70000, wideFrame), nullptr},
    };
}

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

// The message boxes of File > "Open" of path on a fresh window.
std::vector<MemorySurface::Message> openingMessages(const std::string& path)
{
    MemorySurface ui;
    Session s(ui);
    bindDocumentHandlers(ui, s);
    FormCreate(s);
    ui.openAnswers.push_back(path);
    Open1Click(s);
    finishJobs(ui, s);
    return ui.messages;
}

class HostileHeader : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileHeader, KeepsEveryPromiseAndTellsTheUser)
{
    const HostileCase& c = GetParam();
    fuzz::loadAndCut(c.bytes.data(), c.bytes.size());

    TempDir dir;
    const std::string path = (dir / "hostile.wav").string();
    writeFile(path, c.bytes);
    const std::vector<MemorySurface::Message> messages = openingMessages(path);
    if (c.refusal == nullptr) {
        EXPECT_TRUE(messages.empty()) << messages.front().text;
    } else {
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, c.refusal);
    }
}

INSTANTIATE_TEST_SUITE_P(Fuzz, HostileHeader, testing::ValuesIn(hostileCases()),
                         [](const testing::TestParamInfo<HostileCase>& i) { return std::string(i.param.name); });

// Runs in a child: Open of path must come back, within seconds, refused with
// "Can not open the file".
[[noreturn]] void openWithin10Seconds(const std::string& path)
{
    alarm(10); // a hang ends the child by SIGALRM, and the expectation fails
    const std::vector<MemorySurface::Message> messages = openingMessages(path);
    const bool refused = messages.size() == 1 && messages[0].text == msg::kCannotOpen;
    std::cerr << (refused ? "refused" : "not refused") << std::endl;
    _exit(refused ? 0 : 1);
}

// A named pipe with no writer, and a device that never ends, named like
// recordings: the window must neither hang on them nor read them forever.
TEST(HostileFile, PipeOrDeviceChosenAsTheRecordingIsRefusedAtOnce)
{
    TempDir dir;
    const std::filesystem::path pipe = dir / "pipe.wav";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::filesystem::path device = dir / "zeros.wav";
    std::filesystem::create_symlink("/dev/zero", device);
    for (const auto& path : {pipe, device}) {
        SCOPED_TRACE(path);
        EXPECT_EXIT(openWithin10Seconds(path.string()), testing::ExitedWithCode(0), "refused");
    }
}

} // namespace
} // namespace qs::test
