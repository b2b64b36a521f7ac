// Track files beyond the plain WAV copy: FLAC tracks (the source's samples,
// read back by libsndfile and by the flac tool), tags in WAV tracks (read back
// by libsndfile), named tracks, and the refusals, stops and failures that must
// leave nothing half-written behind.

#include "core/document/BreakPoints.h"
#include "core/document/CutPlan.h"
#include "core/wave/ByteStream.h"
#include "core/wave/WaveHeader.h"
#include "export/FlacTrack.h"
#include "export/Generation.h"
#include "export/InfoChunk.h"
#include "export/SndfileFlacEncoder.h"
#include "export/TrackHeader.h"
#include "tests/export/WriterSeams.h"
#include "tests/support/Desk.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>
#include <sys/resource.h>
#include <unistd.h>

namespace qs::test {
namespace {

namespace fs = std::filesystem;

bool haveTool(const std::string& name)
{
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
std::string id(const std::vector<uint8_t>& b, size_t at) { return {b.begin() + at, b.begin() + at + 4}; }
std::vector<uint8_t> slice(const std::vector<uint8_t>& b, int64_t from, int64_t count)
{
    return {b.begin() + from, b.begin() + from + count};
}

// Every name in a folder, hidden ones too.
std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The samples of a file as libsndfile decodes them: frames [first, first +
// count), or with count -1 every frame there is to read.
std::vector<int> sndfileSamples(const std::string& path, int64_t first, int64_t count, SF_INFO& info)
{
    info = {};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (f == nullptr) {
        ADD_FAILURE() << "libsndfile cannot open " << path << ": " << sf_strerror(nullptr);
        return {};
    }
    if (first > 0)
        sf_seek(f, first, SEEK_SET);
    std::vector<int> samples;
    std::vector<int> block(static_cast<size_t>(4096 * info.channels));
    for (int64_t left = count < 0 ? INT64_MAX : count; left > 0;) {
        const sf_count_t got = sf_readf_int(f, block.data(), std::min<int64_t>(left, 4096));
        if (got <= 0)
            break;
        samples.insert(samples.end(), block.begin(), block.begin() + got * info.channels);
        left -= got;
    }
    sf_close(f);
    return samples;
}

// A recording whose every sample pattern may occur: a tone, noise, the
// extremes, a quieter tone.
WavBuilder recording(const WavFormat& f)
{
    WavBuilder wav(f);
    std::mt19937 random(7);
    std::vector<uint8_t> noise(static_cast<size_t>(f.rate * 7 / 10) * static_cast<size_t>(f.channels * f.bits / 8));
    for (uint8_t& b : noise)
        b = static_cast<uint8_t>(random());
    wav.tone(1.3).raw(noise).constant(5, -32768).constant(5, 32767).tone(1.45, 0.3, 1000.0);
    return wav;
}

GenerationOptions flacOptions(int level = 5)
{
    GenerationOptions o;
    o.format = OutputFormat::Flac;
    o.flacLevel = level;
    o.flacEncoder = makeSndfileFlacEncoder;
    return o;
}

// ------------------------------------------------------------------ FLAC

struct FlacCase {
    const char* name;
    WavFormat wav;
    int level;
    int subtype; // what libsndfile reads back
    friend void PrintTo(const FlacCase& c, std::ostream* os) { *os << c.name; }
};

class FlacTracks : public testing::TestWithParam<FlacCase> {};

// Three tracks, the middle one empty (the offsets close its second): each
// FLAC file decodes, by libsndfile and by flac -d, to exactly the source's
// samples of its range, and shows the same percentages a copy would.
TEST_P(FlacTracks, DecodeToExactlyTheSourcesSamples)
{
    const FlacCase& fc = GetParam();
    TempDir dir;
    const WavBuilder wav = recording(fc.wav);
    const std::string source = writeWav(dir, "source.wav", wav);
    Desk c;
    c.open(source);
    c.breakAt(1);
    c.breakAt(2);
    c.offsetAt(1, 500);
    c.offsetAt(2, -500);
    rebuildTrackTable(c.doc());
    const CutPlan plan = makeCutPlan(c.doc());
    ASSERT_EQ(plan.tracks.size(), 3u);
    ASSERT_EQ(plan.tracks[1].byteCount, 0);

    std::vector<std::vector<int>> shown(3);
    int track = -1;
    GenerationObserver observer;
    observer.trackStarted = [&](int k, const TrackCut&) { track = k; };
    observer.percent = [&](int p) { shown[static_cast<size_t>(track)].push_back(p); };
    fs::create_directory(dir / "out");
    const GenerationResult r = generateTracks(plan, dir.folder() + "out/", observer, flacOptions(fc.level));
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(namesIn(dir / "out"), (std::vector<std::string>{"Track000.flac", "Track010.flac", "Track020.flac"}));

    const bool flacTool = haveTool("flac");
    const std::vector<std::string> names = trackNames(plan, flacOptions());
    for (size_t k = 0; k < plan.tracks.size(); ++k) {
        SCOPED_TRACE(k);
        const TrackCut& cut = plan.tracks[k];
        const std::string flacPath = (dir / "out" / names[k]).string();

        SF_INFO source{}, track{};
        const std::vector<int> expected = sndfileSamples(dir.folder() + "source.wav", cut.firstFrame, cut.frameCount, source);
        const std::vector<int> decoded = sndfileSamples(flacPath, 0, -1, track);
        // A FLAC stream of no samples states its length as 0, which FLAC
        // reads as "unknown": it decodes to nothing all the same.
        EXPECT_EQ(track.frames, cut.frameCount > 0 ? cut.frameCount : SF_COUNT_MAX);
        EXPECT_EQ(track.channels, fc.wav.channels);
        EXPECT_EQ(track.samplerate, fc.wav.rate);
        EXPECT_EQ(track.format, SF_FORMAT_FLAC | fc.subtype);
        EXPECT_TRUE(decoded == expected) << "libsndfile decodes other samples";

        std::vector<int> percents;
        for (const ProgressStep& s : progressSteps(cut.byteCount))
            percents.push_back(s.percent);
        EXPECT_EQ(shown[k], percents);

        if (flacTool) {
            // flac's own decoder, to raw bytes in the source's layout (8-bit
            // unsigned as WAV has it): the source's bytes, one for one, and
            // the MD5 in the stream agrees.
            const std::string raw = (dir / "decoded.raw").string();
            const std::string cmd = std::string("flac -d -s -f --force-raw-format --endian=little --sign=") +
                                    (fc.wav.bits == 8 ? "unsigned" : "signed") + " -o '" + raw + "' '" + flacPath +
                                    "' 2>/dev/null";
            ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
            EXPECT_TRUE(readFile(raw) == slice(wav.audio(), cut.startByte, cut.byteCount)) << "flac -d differs";
        }
    }
    if (!flacTool)
        GTEST_SKIP() << "flac is not installed: only libsndfile decoded the tracks";
}

INSTANTIATE_TEST_SUITE_P(
    IntegerPcm, FlacTracks,
    testing::Values(FlacCase{"pcm8_mono_level0", {1, 1, 8000, 8, false}, 0, SF_FORMAT_PCM_S8},
                    FlacCase{"pcm16_stereo_cd", {1, 2, 44100, 16, false}, 5, SF_FORMAT_PCM_16},
                    FlacCase{"extensible_pcm24_stereo_level8", {1, 2, 48000, 24, true}, 8, SF_FORMAT_PCM_24},
                    FlacCase{"pcm16_eight_channels", {1, 8, 8000, 16, false}, 3, SF_FORMAT_PCM_16}),
    [](const testing::TestParamInfo<FlacCase>& info) { return std::string(info.param.name); });

// The output of a command, or empty when it fails.
std::string outputOf(const std::string& command)
{
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr)
        return out;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;)
        out.append(buffer, n);
    return ::pclose(p) == 0 ? out : std::string{};
}

// The seek points of a FLAC file's SEEKTABLE block, read from its bytes:
// sample, offset from the first frame, frame length, one line each.
std::vector<std::string> seekPoints(const std::vector<uint8_t>& f)
{
    std::vector<std::string> points;
    const auto be = [&f](size_t at, int n) {
        uint64_t v = 0;
        for (int i = 0; i < n; ++i)
            v = v << 8 | f[at + static_cast<size_t>(i)];
        return v;
    };
    for (size_t at = 4; at + 4 <= f.size();) {
        const bool last = (f[at] & 0x80) != 0;
        const size_t length = be(at + 1, 3);
        if ((f[at] & 0x7F) == 3)
            for (size_t p = at + 4; p + 18 <= at + 4 + length; p += 18)
                points.push_back(std::to_string(be(p, 8)) + " " + std::to_string(be(p + 8, 8)) + " " +
                                 std::to_string(be(p + 16, 2)));
        at += 4 + length;
        if (last)
            break;
    }
    return points;
}

// A FLAC track carries a seek table as flac writes one: a point for every 10
// seconds from the first sample, at the frame that holds it. Where the flac
// tool is installed, its table for the same samples at the same level is
// the same, point for point.
TEST(FlacTracks, CarryTheSeekTableFlacWrites)
{
    TempDir dir;
    const WavBuilder wav = WavBuilder().tone(20.0).tone(15.0, 0.3, 1000.0);
    const std::string source = writeWav(dir, "source.wav", wav);
    Desk c;
    c.open(source);
    const CutPlan plan = makeCutPlan(c.doc());
    fs::create_directory(dir / "out");
    const GenerationResult r = generateTracks(plan, dir.folder() + "out/", {}, flacOptions(5));
    ASSERT_TRUE(r.ok()) << r.message;
    const std::vector<std::string> ours = seekPoints(readFile(dir / "out" / "Track000.flac"));
    ASSERT_EQ(ours.size(), 4u) << "points at 0, 10, 20 and 30 s";
    EXPECT_EQ(ours[0], "0 0 4096");
    for (size_t i = 1; i < ours.size(); ++i) {
        const uint64_t sample = std::stoull(ours[i]);
        EXPECT_EQ(sample % 4096, 0u) << ours[i];
        EXPECT_LE(sample, i * 441000) << ours[i];
        EXPECT_GT(sample + 4096, i * 441000) << ours[i];
    }
    if (!haveTool("flac"))
        GTEST_SKIP() << "flac is not installed: the table was checked on its own";
    const std::string theirs = (dir / "flac.flac").string();
    ASSERT_EQ(std::system(("flac -s -f -5 -o '" + theirs + "' '" + source + "'").c_str()), 0);
    EXPECT_EQ(ours, seekPoints(readFile(theirs)));
    if (haveTool("metaflac")) {
        const std::string listed =
            outputOf("metaflac --list --block-type=SEEKTABLE '" + (dir / "out" / "Track000.flac").string() + "'");
        EXPECT_NE(listed.find("seek points: 4"), std::string::npos) << listed;
    }
}

// Samples FLAC cannot hold are refused with the reason before anything is
// written, not even a hidden file.
TEST(FlacRefusal, NamesWhatTheRecordingHasAndWritesNothing)
{
    const struct {
        WavFormat wav;
        const char* reason;
    } rows[] = {
        {{3, 2, 44100, 32, false}, "FLAC holds integer samples of 8 to 24 bits; this recording has 32-bit float "
                                   "samples. Choose WAV."},
        {{3, 1, 8000, 64, false}, "FLAC holds integer samples of 8 to 24 bits; this recording has 64-bit float "
                                  "samples. Choose WAV."},
        {{1, 2, 8000, 32, true}, "FLAC holds integer samples of 8 to 24 bits; this recording has 32-bit integer "
                                 "samples. Choose WAV."},
        {{1, 10, 8000, 16, false}, "FLAC holds at most 8 channels; this recording has 10. Choose WAV."},
        {{1, 1, 70001, 16, false}, "FLAC holds sample rates up to 65535 Hz, and multiples of 10 Hz up to 655350 Hz; "
                                   "this recording has 70001 Hz. Choose WAV."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reason);
        TempDir dir;
        const std::string source = writeWav(dir, "source.wav", WavBuilder(row.wav).tone(2.5));
        Desk c;
        c.open(source);
        c.breakAt(1);
        rebuildTrackTable(c.doc());
        fs::create_directory(dir / "out");
        const GenerationResult r = generateTracks(makeCutPlan(c.doc()), dir.folder() + "out/", {}, flacOptions());
        EXPECT_EQ(r.message, "Can not write FLAC tracks of " + source + ": " + row.reason);
        EXPECT_EQ(r.tracksWritten, 0);
        EXPECT_TRUE(namesIn(dir / "out").empty());
    }
}

// The encoder a failing disk would give for the track titled "Two": the real
// one, whose first block of samples fails with the encoder's own words. The
// tracks are encoded on the writing threads, so the encoder tells its track
// by the stream's title.
class FailingEncoder : public FlacEncoder {
public:
    bool begin(int fd, const FlacStreamFormat& f, FlacFault& fault) override
    {
        for (const VorbisComment& c : f.comments)
            failing_ = failing_ || (c.field == "TITLE" && c.text == "Two");
        return real_->begin(fd, f, fault);
    }
    bool write(const int32_t* s, int64_t frames, FlacFault& fault) override
    {
        if (!failing_)
            return real_->write(s, frames, fault);
        fault = {0, "the encoder gave up"};
        return false;
    }
    bool finish(FlacFault& fault) override { return real_->finish(fault); }

private:
    std::unique_ptr<FlacEncoder> real_ = makeSndfileFlacEncoder();
    bool failing_ = false;
};

// 3.5 s of CD audio, a break at 1: two FLAC tracks, of 1 s and 2.5 s.
struct TwoFlacTracks {
    TempDir dir;
    WavBuilder wav = WavBuilder().tone(3.5);
    std::string source = writeWav(dir, "source.wav", wav);
    CutPlan plan;
    std::string out = dir.folder() + "out/";

    TwoFlacTracks()
    {
        Desk c;
        c.open(source);
        c.breakAt(1);
        rebuildTrackTable(c.doc());
        plan = makeCutPlan(c.doc());
        fs::create_directory(dir / "out");
    }
};

// A stop or a failure in the middle of the second track: the first track
// stays whole, the second is gone, hidden file and all. The second track is
// held at its first block (its stream begun) until the stop is asked for.
TEST(FlacTracks, AStopOrAFailureLeavesNoPartialFile)
{
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stop" : "encoder failure");
        TwoFlacTracks t;
        GenerationOptions options = flacOptions();
        options.texts.tracks = {{"One", ""}, {"Two", ""}};
        GenerationObserver observer;
        int track = -1;
        bool asked = false;
        HeldTracks held(1);
        observer.trackStarted = [&](int k, const TrackCut&) { track = k; };
        if (stop) {
            observer.stopRequested = [&] {
                if (asked)
                    held.release();
                asked = asked || track == 1;
                return asked;
            };
            observer.pump = [&] {
                if (asked)
                    held.release();
            };
        } else {
            held.release();
            options.flacEncoder = [] { return std::make_unique<FailingEncoder>(); };
        }
        const GenerationResult r = generateTracks(t.plan, t.out, observer, options);
        EXPECT_EQ(r.stopped, stop);
        EXPECT_EQ(r.message, stop ? "" : "Can not write the file " + t.out + "Track010.flac: the encoder gave up");
        EXPECT_EQ(r.tracksWritten, 1);
        EXPECT_EQ(namesIn(t.dir / "out"), std::vector<std::string>{"Track000.flac"});
        SF_INFO info{};
        sndfileSamples(t.out + "Track000.flac", 0, 44100, info);
        EXPECT_EQ(info.frames, 44100);
    }
}

// The disk refuses the second track's bytes (a file size limit, in a child
// so the limit goes with it): the write's own error names the file.
[[noreturn]] void flacTrackHitsAFileSizeLimit()
{
    {
        TwoFlacTracks t;
        // A limit halfway between the sizes the two tracks take.
        fs::create_directory(t.dir / "free");
        EXPECT_TRUE(generateTracks(t.plan, t.dir.folder() + "free/", {}, flacOptions(0)).ok());
        const auto sizes = fs::file_size(t.dir / "free" / "Track000.flac") + fs::file_size(t.dir / "free" / "Track010.flac");
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        const rlimit limit{sizes / 2, saved.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
        const GenerationResult r = generateTracks(t.plan, t.out, {}, flacOptions(0));
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_EQ(r.message, "Can not write the file " + t.out + "Track010.flac: " + std::strerror(EFBIG));
        EXPECT_EQ(namesIn(t.dir / "out"), std::vector<std::string>{"Track000.flac"});
    }
    std::cerr << (testing::Test::HasFailure() ? "checks failed" : "checks held") << std::endl;
    _exit(testing::Test::HasFailure() ? 1 : 0);
}

TEST(FlacTracks, AWriteTheDiskRefusesEndsInItsErrorAndNoPartialFile)
{
    EXPECT_EXIT(flacTrackHitsAFileSizeLimit(), testing::ExitedWithCode(0), "checks held");
}

// ------------------------------------------------------------- WAV tags

// 8-bit mono at 11025 Hz cut at second 1: an odd first track (11025 bytes,
// so a pad byte before the LIST chunk) and an even second one (11026).
TEST(WavTags, FollowTheAudioAndReadBackThroughLibsndfile)
{
    TempDir dir;
    WavBuilder wav(pcmFormat(1, 11025, 8));
    wav.tone(2.0).constant(1, 0);
    const std::string source = writeWav(dir, "source.wav", wav);
    Desk c;
    c.open(source);
    c.breakAt(1);
    rebuildTrackTable(c.doc());
    const CutPlan plan = makeCutPlan(c.doc());

    GenerationOptions options;
    options.texts.album = "The Album";
    options.texts.albumArtist = "The Artist";
    options.texts.date = "1971-03-05";
    options.texts.genre = "Jazz";
    options.texts.tracks = {{"First Song", ""}, {"", "A Guest"}};
    fs::create_directory(dir / "out");
    const GenerationResult r = generateTracks(plan, dir.folder() + "out/", {}, options);
    ASSERT_TRUE(r.ok()) << r.message;

    const struct {
        const char *title, *artist, *number;
    } expected[] = {{"First Song", "The Artist", "1"}, {nullptr, "A Guest", "2"}};
    for (size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const TrackCut& cut = plan.tracks[k];
        const std::string path = dir.folder() + "out/" + cut.fileName;
        const std::vector<uint8_t> file = readFile(path);
        const int64_t n = cut.byteCount;
        const int64_t pad = n % 2;
        ASSERT_EQ(n, k == 0 ? 11025 : 11026);
        // The header as ever, but for the RIFF size, which takes in the tags;
        // the audio as ever; a zero pad byte, then the LIST chunk to the end.
        ASSERT_GT(file.size(), static_cast<size_t>(58 + n + pad + 12));
        EXPECT_EQ(le32(file, 4), file.size() - 8);
        EXPECT_EQ(le32(file, 54), n);
        EXPECT_TRUE(slice(file, 58, n) == slice(wav.audio(), cut.startByte, n));
        if (pad != 0) {
            EXPECT_EQ(file[static_cast<size_t>(58 + n)], 0);
        }
        const auto list = static_cast<size_t>(58 + n + pad);
        EXPECT_EQ(id(file, list), "LIST");
        EXPECT_EQ(le32(file, list + 4), file.size() - list - 8);
        EXPECT_EQ(id(file, list + 8), "INFO");

        SF_INFO info{};
        SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
        EXPECT_EQ(info.frames, n);
        const auto text = [f](int what) {
            const char* s = sf_get_string(f, what);
            return s == nullptr ? std::string("(none)") : std::string(s);
        };
        EXPECT_EQ(text(SF_STR_TITLE), expected[k].title ? expected[k].title : "(none)");
        EXPECT_EQ(text(SF_STR_ARTIST), expected[k].artist);
        EXPECT_EQ(text(SF_STR_ALBUM), "The Album");
        EXPECT_EQ(text(SF_STR_TRACKNUMBER), expected[k].number);
        EXPECT_EQ(text(SF_STR_DATE), "1971-03-05");
        EXPECT_EQ(text(SF_STR_GENRE), "Jazz");
        sf_close(f);

        // The program reads its own tagged track as exactly the audio.
        const auto stream = FileByteStream::open(path);
        WaveInfo back;
        int64_t dataStart = 0;
        ASSERT_EQ(readWaveHeader(*stream, back, dataStart), 1);
        EXPECT_EQ(dataStart, 58);
        EXPECT_EQ(back.audioBytes, n);
    }
}

// What tolerant readers would not notice: the NUL counted in a text's size,
// its pad byte not, and only texts that are there.
TEST(WavTags, InfoChunkBytes)
{
    TrackTags tags;
    tags.title = "Ab"; // 3 bytes with its NUL, then a pad byte
    tags.genre = "Pop!"; // 5 bytes with its NUL, then a pad byte
    tags.number = 12;    // 3 bytes with its NUL, then a pad byte
    const std::vector<uint8_t> expected = {
        'L', 'I', 'S', 'T', 42, 0, 0, 0, 'I', 'N', 'F', 'O',
        'I', 'N', 'A', 'M', 3, 0, 0, 0, 'A', 'b', 0, 0,
        'I', 'T', 'R', 'K', 3, 0, 0, 0, '1', '2', 0, 0,
        'I', 'G', 'N', 'R', 5, 0, 0, 0, 'P', 'o', 'p', '!', 0, 0};
    EXPECT_EQ(infoListChunk(tags), expected);
    std::vector<uint8_t> padded = {0};
    padded.insert(padded.end(), expected.begin(), expected.end());
    EXPECT_EQ(wavTrailer(tags, 7), padded);
    EXPECT_EQ(wavTrailer(tags, 8), expected);
}

// The tags count toward RIFF's 32-bit size: a track that fits with its tags
// keeps the 58-byte header, one they push past the limit becomes RF64, whose
// riffSize takes them in.
TEST(WavTags, CountTowardTheRiffSize)
{
    const WaveInfo cd = cdWaveInfo();
    EXPECT_EQ(trackHeaderSize(kMaxTrackBytes - 100, 100), kTrackHeaderSize);
    EXPECT_EQ(trackHeaderSize(kMaxTrackBytes - 100, 101), kRf64TrackHeaderSize);
    const std::vector<uint8_t> riff = trackFileHeader(cd, 1000, 60);
    EXPECT_EQ(le32(riff, 4), 1000u + 50 + 60);
    EXPECT_EQ(le32(riff, 54), 1000u);
    const int64_t big = int64_t{5} << 30;
    const std::vector<uint8_t> rf64 = trackFileHeader(cd, big, 60);
    ASSERT_EQ(rf64.size(), static_cast<size_t>(kRf64TrackHeaderSize));
    const uint64_t riffSize = le32(rf64, 20) | static_cast<uint64_t>(le32(rf64, 24)) << 32;
    const uint64_t dataSize = le32(rf64, 28) | static_cast<uint64_t>(le32(rf64, 32)) << 32;
    EXPECT_EQ(riffSize, static_cast<uint64_t>(big + kRf64TrackHeaderSize - 8 + 60));
    EXPECT_EQ(dataSize, static_cast<uint64_t>(big));
}

// ------------------------------------------------------------------ names

// Names from a pattern go through the same checks as the fixed ones, before
// anything is written: the source itself is refused, names already there are
// asked about, and the observer sees each cut under its name.
TEST(NamedTracks, AreCheckedBeforeAnythingIsWritten)
{
    TempDir dir;
    const std::string source = writeWav(dir, "source.wav", WavBuilder().tone(3.5));
    Desk c;
    c.open(source);
    c.breakAt(2);
    rebuildTrackTable(c.doc());
    const CutPlan plan = makeCutPlan(c.doc());
    GenerationOptions options;
    options.namePattern = "%t";

    options.texts.tracks = {{"A", ""}, {"source", ""}};
    GenerationResult r = generateTracks(plan, dir.folder(), {}, options);
    EXPECT_EQ(r.message, "Can not write the file " + dir.folder() +
                             "source.wav: it is the source file itself. Choose another output folder.");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"source.wav"});

    options.texts.tracks = {{"A", ""}, {"B", ""}};
    writeFile(dir / "B.wav", {'o', 'l', 'd'});
    std::vector<std::string> asked, started;
    GenerationObserver observer;
    observer.replaceExisting = [&](const std::vector<std::string>& names) {
        asked = names;
        return ExistingAnswer::No;
    };
    observer.trackStarted = [&](int, const TrackCut& cut) { started.push_back(cut.fileName); };
    r = generateTracks(plan, dir.folder(), observer, options);
    EXPECT_EQ(asked, std::vector<std::string>{"B.wav"});
    EXPECT_EQ(r.existing, std::vector<std::string>{"B.wav"});
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"B.wav", "source.wav"}));

    observer.replaceExisting = [](const std::vector<std::string>&) { return ExistingAnswer::Replace; };
    r = generateTracks(plan, dir.folder(), observer, options);
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(started, (std::vector<std::string>{"A.wav", "B.wav"}));
    // The titles that name the tracks are their tags too.
    EXPECT_EQ(le32(readFile(dir / "A.wav"), 54), 2u * 176400);
    EXPECT_EQ(le32(readFile(dir / "B.wav"), 54), 3u * 176400 / 2);
}

} // namespace
} // namespace qs::test
