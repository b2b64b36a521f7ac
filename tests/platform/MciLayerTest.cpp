// The command layer against real recordings, with SDL's dummy output (set by
// the test's environment): every verb, its replies, its failures and texts.

#include "platform/Mci.h"
#include "platform/MciCommand.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>

namespace qs::platform {
namespace {

using test::TempDir;
using test::WavBuilder;

struct Answer {
    int code;
    std::string reply;
};

Answer send(const std::string& command)
{
    // The reply starts as "not touched", and every failing case expects "", so a failure must
    // clear the reply, not just leave it alone.
    Answer a{0, "not touched"};
    a.code = sendCommandString(command, a.reply);
    return a;
}

std::string openText(const std::filesystem::path& path, const std::string& alias)
{
    // The path goes through quotedArgument, so blanks, quotes or keyword-like words in a file name
    // stay a single word.
    return "open " + quotedArgument(path.string()) + " type waveaudio alias " + alias;
}

// Polls the mode until the device reports "stopped"; false after the timeout.
bool waitStopped(const std::string& alias, std::chrono::milliseconds timeout)
{
    // The deadline is on steady_clock and the mode is polled every 10 ms, so a device that never
    // stops gives false instead of hanging the test.
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
        if (send("status " + alias + " mode").reply == "stopped")
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// ---------------------------------------------------------------------------
// Splitting commands into words

struct SplitCase {
    const char* command;
    // The expected texts of the words, in order.
    std::vector<std::string> words; // empty with ok = false: refused
    // False when splitCommand must refuse the command.
    bool ok = true;
};

TEST(SplitCommand, WordsQuotesAndEscapes)
{
    // Blanks and tabs part words; quotes group a word and take the escapes \" and \\; "" is an
    // empty word. Refused: a quote that never closes, text right after a closing quote, and a
    // backslash that escapes the closing quote.
    const SplitCase cases[] = {
        {"play  wfile\tfrom 5", {"play", "wfile", "from", "5"}},
        {"  open \"a b.wav\" alias x ", {"open", "a b.wav", "alias", "x"}},
        {R"("say \"hi\"")", {R"(say "hi")"}},
        {R"("c:\\dir\\x")", {R"(c:\dir\x)"}},
        {R"("" x)", {"", "x"}},
        {R"(a"b)", {R"(a"b)"}}, // a quote inside a bare word is just a character
        {R"(open "never closed)", {}, false},
        {R"(open "a"b)", {}, false},
        {R"(open "ends in backslash\")", {}, false},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.command);
        const auto words = splitCommand(c.command);
        // An assert, so a refused case stops before *words is dereferenced.
        ASSERT_EQ(words.has_value(), c.ok);
        if (!c.ok)
            continue;
        std::vector<std::string> texts;
        for (const CommandWord& w : *words)
            texts.push_back(w.text);
        EXPECT_EQ(texts, c.words);
    }
}

TEST(SplitCommand, QuotedArgumentComesBackUnchanged)
{
    for (const std::string text : {"plain", "two words", R"(q"uo"te)", R"(back\slash\)", "type waveaudio alias x", ""}) {
        // The quoted text sits second in a four-word command; exactly four words back means the
        // quoting kept it whole, even for "" and for text made of keywords.
        const auto words = splitCommand("open " + quotedArgument(text) + " alias x");
        ASSERT_TRUE(words.has_value()) << text;
        ASSERT_EQ(words->size(), 4u);
        EXPECT_EQ((*words)[1].text, text);
        EXPECT_TRUE((*words)[1].quoted);
        // Even when the keyword asked for is the word's own text, a quoted word does not count as
        // one.
        EXPECT_FALSE(isKeyword((*words)[1], text)); // quoted words are never keywords
    }
}

// ---------------------------------------------------------------------------
// The command table against one open device

class MciLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every fixture test starts with this 2000 ms recording already open as "dev".
        WavBuilder().tone(2.0).write(file()); // 2000 ms
        ASSERT_EQ(send(openText(file(), "dev")).code, kMciOk);
    }
    void TearDown() override
    {
        // Both aliases the tests use are closed; closing one that is not open just fails with an
        // unknown device, and that result is ignored.
        for (const char* alias : {"dev", "other"})
            send(std::string("close ") + alias);
    }
    // The blank in the name makes every open in the fixture depend on the quoting.
    std::filesystem::path file() const { return dir / "two seconds.wav"; }

    TempDir dir;
};

struct CommandCase {
    std::string command; // "{file}" stands for the quoted path of the open recording
    int code;
    std::string reply;
};

TEST_F(MciLayer, CommandTable)
{
    // The cases run in order against one device and leave no state behind: every refused open adds
    // no alias and every refused play starts nothing. Keywords match in any case, but aliases keep
    // theirs. Positions run from 0 to the length, 2000, so 2000 is valid and 2001 is out of range.
    // A from and a to that are reversed are refused in either order, a non-integer is a bad
    // number, and a keyword given twice is bad syntax. "audio" needs two non-negative numbers,
    // given once.
    const CommandCase cases[] = {
        // set
        {"set dev time format ms", kMciOk, ""},
        {"SET dev Time Format MS", kMciOk, ""},
        {"set dev time format milliseconds", kMciOk, ""},
        {"set dev time format frames", kMciBadTimeFormat, ""},
        {"set dev time", kMciBadSyntax, ""},
        {"set nodev time format ms", kMciUnknownDevice, ""},
        {"set Dev time format ms", kMciUnknownDevice, ""}, // names keep their case
        // status before any play
        {"status dev mode", kMciOk, "stopped"},
        {"status dev position", kMciOk, "0"},
        {"status dev length", kMciBadSyntax, ""},
        {"status dev", kMciBadSyntax, ""},
        {"status nodev mode", kMciUnknownDevice, ""},
        // play: positions are checked before anything starts
        {"play dev from 2001", kMciOutOfRange, ""},
        {"play dev from -1", kMciOutOfRange, ""},
        {"play dev from 0 to 2001", kMciOutOfRange, ""},
        {"play dev from 0 to -1", kMciOutOfRange, ""},
        {"play dev from 500 to 499", kMciEndBeforeStart, ""},
        {"play dev to 499 from 500", kMciEndBeforeStart, ""},
        {"play dev from 1.5", kMciBadNumber, ""},
        {"play dev from x", kMciBadNumber, ""},
        {"play dev from", kMciBadSyntax, ""},
        {"play dev from 1 from 2", kMciBadSyntax, ""},
        {"play dev at 5", kMciBadSyntax, ""},
        {"play nodev", kMciUnknownDevice, ""},
        // close
        {"close nodev", kMciUnknownDevice, ""},
        {"close dev now", kMciBadSyntax, ""},
        {"close", kMciBadSyntax, ""},
        // open
        {"open {file} type waveaudio alias dev", kMciAliasInUse, ""},
        {"open {file} type cdaudio alias other", kMciUnsupportedType, ""},
        {"open {file} type waveaudio", kMciBadSyntax, ""},
        {"open {file} type waveaudio alias", kMciBadSyntax, ""},
        {"open {file} alias other alias more", kMciBadSyntax, ""},
        {"open {file} \"alias\" other", kMciBadSyntax, ""}, // a quoted word is no keyword
        {"open \"no such file.wav\" type waveaudio alias other", kMciCannotReadFile, ""},
        {"open \"never closed type waveaudio alias other", kMciBadSyntax, ""},
        {"open", kMciBadSyntax, ""},
        {"open {file} alias other audio 44", kMciBadSyntax, ""},
        {"open {file} alias other audio 44 x", kMciBadSyntax, ""},
        {"open {file} alias other audio -1 100", kMciBadSyntax, ""},
        {"open {file} audio 44 100 alias other audio 44 100", kMciBadSyntax, ""},
        // anything else
        {"", kMciUnknownCommand, ""},
        {"record dev", kMciUnknownCommand, ""},
        {"\"play\" dev", kMciUnknownCommand, ""},
    };
    for (const CommandCase& c : cases) {
        std::string command = c.command;
        // Only the first "{file}", six characters long, is replaced, with the quoted path of the
        // fixture's recording.
        if (const size_t at = command.find("{file}"); at != std::string::npos)
            command.replace(at, 6, quotedArgument(file().string()));
        SCOPED_TRACE(command);
        const Answer a = send(command);
        EXPECT_EQ(a.code, c.code);
        EXPECT_EQ(a.reply, c.reply);
    }
    // None of the refused plays started anything.
    EXPECT_EQ(send("status dev mode").reply, "stopped");
}

// The bytes named with "audio" are all the device plays: the header gives the
// format, not the length (a wrapped RIFF's header would give the wrong one).
TEST_F(MciLayer, AnOpenWithItsAudioBytesPlaysThoseAlone)
{
    ASSERT_EQ(send("close dev").code, kMciOk); // one output at a time on the test drivers
    // At 4 bytes a frame, 44100*4+3 bytes are 44100 whole frames and 3 stray bytes, so the device
    // is 1000 ms long and the stray bytes are not played.
    const std::string open = "open " + quotedArgument(file().string()) + " type waveaudio alias other audio 44 " +
                             std::to_string(44100 * 4 + 3); // one second and a partial frame
    ASSERT_EQ(send(open).code, kMciOk);
    ASSERT_EQ(send("set other time format ms").code, kMciOk);
    // 1001 is past this device's 1000 ms, even though the file itself is 2000 ms.
    EXPECT_EQ(send("play other from 1001").code, kMciOutOfRange);
    ASSERT_EQ(send("play other from 900").code, kMciOk);
    ASSERT_TRUE(waitStopped("other", std::chrono::seconds(5)));
    // The play stops at the end of the named bytes, not at the end of the file.
    EXPECT_EQ(send("status other position").reply, "1000");
}

TEST_F(MciLayer, PlaysToTheEndThenReportsStoppedAndTheEndPosition)
{
    ASSERT_EQ(send("play dev from 1700").code, kMciOk);
    EXPECT_EQ(send("status dev mode").reply, "playing");
    // Read during the play, the position lies between the start and the length.
    const int position = std::stoi(send("status dev position").reply);
    EXPECT_GE(position, 1700);
    EXPECT_LE(position, 2000);
    ASSERT_TRUE(waitStopped("dev", std::chrono::seconds(5)));
    // Once stopped, the position is the whole length.
    EXPECT_EQ(send("status dev position").reply, "2000");
}

TEST_F(MciLayer, PlayToStopsAfterTheLastMillisecondGiven)
{
    // "to 299" plays millisecond 299 as well: the play ends at 300 ms.
    ASSERT_EQ(send("play dev from 0 to 299").code, kMciOk);
    ASSERT_TRUE(waitStopped("dev", std::chrono::seconds(5)));
    EXPECT_EQ(send("status dev position").reply, "300");
    // The very end is a valid position: nothing is left to play.
    ASSERT_EQ(send("play dev from 2000 to 2000").code, kMciOk);
    EXPECT_TRUE(waitStopped("dev", std::chrono::seconds(2)));
    EXPECT_EQ(send("status dev position").reply, "2000");
}

TEST_F(MciLayer, ANewPlayReplacesTheRunningOne)
{
    ASSERT_EQ(send("play dev from 0").code, kMciOk);
    // The second play replaces the first: the position jumps to at least 1900, and only the last
    // 100 ms are left before the device stops.
    ASSERT_EQ(send("play dev from 1900").code, kMciOk);
    EXPECT_GE(std::stoi(send("status dev position").reply), 1900);
    EXPECT_TRUE(waitStopped("dev", std::chrono::seconds(2)));
}

TEST_F(MciLayer, CloseFreesTheName)
{
    // Closing while playing succeeds; afterwards the alias is unknown to status and to a second
    // close, and the same alias can be opened again.
    ASSERT_EQ(send("play dev from 0").code, kMciOk);
    EXPECT_EQ(send("close dev").code, kMciOk);
    EXPECT_EQ(send("status dev mode").code, kMciUnknownDevice);
    EXPECT_EQ(send("close dev").code, kMciUnknownDevice);
    EXPECT_EQ(send(openText(file(), "dev")).code, kMciOk);
}

TEST(MciLayerPaths, AQuotedPathOpensExactlyThatFile)
{
    TempDir dir;
    // Decoys of 1 s under the names a careless reading of the command would
    // take; the real recordings are 3 s, so playing from 2500 tells them apart.
    WavBuilder().tone(1.0).write(dir / "x");
    WavBuilder().tone(1.0).write(dir / "say");
    // One name holds the rest of an open command, one has doubled blanks, one quotes, one a
    // backslash, and one is the keyword "alias". A path split at a blank or a quote would open the
    // decoy "x" or "say", where a play from 2500 is out of range.
    const std::string names[] = {
        "x type waveaudio alias y.wav", "with  two  blanks.wav", "say \"hello\".wav", "back\\slash.wav", "alias",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        WavBuilder().tone(3.0).write(dir / name);
        ASSERT_EQ(send(openText(dir / name, "named")).code, kMciOk);
        EXPECT_EQ(send("play named from 2500").code, kMciOk);
        EXPECT_EQ(send("close named").code, kMciOk);
    }
}

TEST(MciLayerFormats, EveryAcceptedEncodingOpensAndPlays)
{
    TempDir dir;
    // Each format gives the tag, channels, rate, bits and whether the header is extensible; tag 1
    // is integer PCM and tag 3 is floating point.
    const test::WavFormat formats[] = {
        {1, 2, 44100, 16, false}, {1, 1, 22050, 8, false}, {1, 2, 48000, 24, false}, {1, 2, 44100, 32, false},
        {3, 2, 44100, 32, false}, {3, 1, 44100, 64, false}, {1, 2, 44100, 16, true},  {3, 2, 96000, 32, true},
    };
    for (const test::WavFormat& f : formats) {
        SCOPED_TRACE(testing::Message() << "tag " << f.formatTag << ", " << f.channels << " ch, " << f.rate << " Hz, "
                                        << f.bits << " bits" << (f.extensible ? ", extensible" : ""));
        const auto path = dir / "f.wav";
        WavBuilder(f).tone(0.5).write(path);
        ASSERT_EQ(send(openText(path, "f")).code, kMciOk);
        EXPECT_EQ(send("play f from 400").code, kMciOk);
        // 501 is refused at every rate and sample size, so the length in ms does not depend on
        // either.
        EXPECT_EQ(send("play f from 501").code, kMciOutOfRange); // 500 ms long at any rate
        EXPECT_TRUE(waitStopped("f", std::chrono::seconds(2)));
        EXPECT_EQ(send("status f position").reply, "500");
        EXPECT_EQ(send("close f").code, kMciOk);
    }
}

TEST(MciLayerDevice, NoSoundOutputFailsTheOpenWithItsOwnText)
{
    TempDir dir;
    WavBuilder().tone(0.5).write(dir / "a.wav");
    const char* before = std::getenv("SDL_AUDIODRIVER");
    // The old value is saved and put back, or the variable unset if it had none, straight after
    // the one open, so only that open sees the driver that does not exist.
    const std::string saved = before != nullptr ? before : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    const Answer a = send(openText(dir / "a.wav", "nodevice"));
    if (before != nullptr)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
    EXPECT_EQ(a.code, kMciNoSoundDevice);
    // A failed open leaves no alias behind.
    EXPECT_EQ(send("status nodevice mode").code, kMciUnknownDevice);
    // The layer works again once an output is there.
    EXPECT_EQ(send(openText(dir / "a.wav", "nodevice")).code, kMciOk);
    EXPECT_EQ(send("close nodevice").code, kMciOk);
}

TEST(MciErrorTexts, EveryFailureHasItsOwnText)
{
    std::set<std::string> seen;
    // Each code in the range needs a text that is not empty, at most 254 characters long, and
    // shared with no other code; the set catches any repeat.
    for (int code = kMciUnknownCommand; code <= kMciBadTimeFormat; ++code) {
        std::string text;
        ASSERT_TRUE(errorString(code, text)) << code;
        EXPECT_FALSE(text.empty());
        EXPECT_LE(text.size(), 254u);
        EXPECT_TRUE(seen.insert(text).second) << "shared text: " << text;
    }
    std::string text = "stale";
    // "stale" shows that errorString clears the text even when it returns false for kMciOk; one
    // past the last code also returns false.
    EXPECT_FALSE(errorString(kMciOk, text));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(errorString(kMciBadTimeFormat + 1, text));
}

} // namespace
} // namespace qs::platform
