#include "tests/fuzz/LoadCutEntry.h"

#include "core/document/CutPlan.h"
#include "core/text/MessageTexts.h"
#include "core/text/TrackNaming.h"
#include "core/wave/ByteStream.h"
#include "core/wave/WaveHeader.h"
#include "export/Generation.h"
#include "export/TrackHeader.h"
#include "session/BreakControls.h"
#include "session/FormCreate.h"
#include "session/GenerateFiles.h"
#include "session/OpenReload.h"
#include "session/SecondSelection.h"
#include "session/Session.h"
#include "tests/support/MemorySurface.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qs::fuzz {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "loadAndCut: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

void check(bool ok, const char* what)
{
    if (!ok)
        fail(what);
}

void writeBytes(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!f)
        fail("cannot write the input file");
}

// A folder of this process's own for the input file and the track files. It
// lives for the whole run: a fuzzer calls the entry millions of times.
class Scratch {
public:
    Scratch()
    {
        std::string pattern = (fs::temp_directory_path() / "qs-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            fail("cannot create a scratch folder");
        root_ = pattern;
        fs::create_directory(root_ / "out");
        // 2.5 s of 8-bit mono at 4 Hz: the document every input replaces.
        static constexpr uint8_t kBaseline[] = {
            'R', 'I', 'F', 'F', 46, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
            1, 0, 1, 0, 4, 0, 0, 0, 4, 0, 0, 0, 1, 0, 8, 0, 'd', 'a', 't', 'a', 10, 0, 0, 0,
            255, 128, 128, 128, 128, 128, 128, 128, 0, 60};
        writeBytes(baseline(), kBaseline, sizeof kBaseline);
    }
    ~Scratch()
    {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    std::string input() const { return (root_ / "in.wav").string(); }
    std::string baseline() const { return (root_ / "baseline.wav").string(); }
    fs::path out() const { return root_ / "out"; }
    std::string outFolder() const { return out().string() + "/"; }

private:
    fs::path root_;
};

Scratch& scratch()
{
    static Scratch s;
    return s;
}

// One window and its document for the whole run, put back before every input
// into the state a fresh start gives. A new Document per input (3 MB zeroed
// through fresh pages) would cost the fuzzer most of its speed.
class Desk {
public:
    Desk() { reset(); }
    void reset()
    {
        ui = MemorySurface();
        s.doc = *blank_;
        s.loading = false;
        s.generating = false;
        s.restartStep = nullptr;
        bindDocumentHandlers(ui, s);
        FormCreate(s);
        ui.openAnswers.push_back(scratch().baseline());
        Open1Click(s);
        finishJobs(ui, s);
        check(ui.messages.empty(), "the baseline recording did not load");
    }

    MemorySurface ui;
    Session s{ui};

private:
    const std::unique_ptr<Document> blank_ = makeDocument();
};

Desk& desk()
{
    static Desk d;
    return d;
}

std::vector<uint8_t> readBytes(const fs::path& path)
{
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint32_t le16(const std::vector<uint8_t>& b, size_t at) { return b[at] | static_cast<uint32_t>(b[at + 1]) << 8; }

// The user's choices (zero level, which seconds, which offsets) follow from the
// input's bytes, so one input always replays the same session.
class Choices {
public:
    Choices(const uint8_t* data, size_t size)
    {
        state_ = 0xcbf29ce484222325ull; // FNV-1a
        for (size_t i = 0; i < size; ++i)
            state_ = (state_ ^ data[i]) * 0x100000001b3ull;
    }
    // 0 .. n-1 for n >= 1.
    int below(int n)
    {
        state_ += 0x9e3779b97f4a7c15ull; // splitmix64
        uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        z ^= z >> 31;
        return static_cast<int>(z % static_cast<uint64_t>(n));
    }
    // The ends and the smallest steps of the offset slider, or anything between.
    int offsetMs()
    {
        static constexpr std::array kEdges{-500, -499, -1, 0, 1, 3, 250, 499, 500};
        if (below(2) == 0)
            return kEdges[static_cast<size_t>(below(static_cast<int>(kEdges.size())))];
        return below(1001) - 500;
    }
    int zeroLevel()
    {
        static constexpr std::array kLevels{0, 1, 200, 2000};
        return kLevels[static_cast<size_t>(below(static_cast<int>(kLevels.size())))];
    }

private:
    uint64_t state_;
};

// The 13 controls "Generate Files" switches off while it writes.
constexpr std::array kGeneratingControls{
    ControlId::Button1, ControlId::Button3, ControlId::Button4,  ControlId::Button5,    ControlId::Button6,
    ControlId::Button7, ControlId::Button8, ControlId::Button9,  ControlId::Button10,   ControlId::StringGrid1,
    ControlId::StringGrid2, ControlId::TrackBar1, ControlId::TrackBar2};

void checkRefusal(const MemorySurface& ui, bool headerWalked)
{
    check(ui.messages.size() == 1, "a refused file showed more than one message box");
    const MemorySurface::Message& m = ui.messages.front();
    check(m.title == msg::kErrorTitle && m.icon == MessageIcon::Warning, "a refusal without the Error title and warning icon");
    if (!headerWalked)
        check(m.text == msg::kNotWav, "a file the header walk refuses was not called \"not WAV\"");
    check(!ui.labelVisible(LabelId::Label8), "Label8 still visible after a refused load");
    check(ui.isEnabled(ControlId::Open1), "File > Open disabled after a refused load");
}

void checkSameHeader(const Document& doc, const WaveInfo& info, int64_t dataStart)
{
    const WaveInfo& got = doc.waveInfo;
    check(doc.dataStart == dataStart, "the file and the bytes in memory walk to different data starts");
    check(got.formatTag == info.formatTag && got.subFormatTag == info.subFormatTag && got.channels == info.channels &&
              got.samplesPerSec == info.samplesPerSec && got.blockAlign == info.blockAlign &&
              got.bitsPerSample == info.bitsPerSample && got.dataSize == info.dataSize &&
              got.audioBytes == info.audioBytes,
          "the file and the bytes in memory read as different formats");
}

// One track file: the header in the source's format around byteCount bytes.
// Returns its audio bytes.
std::vector<uint8_t> trackAudio(const fs::path& path, const WaveInfo& src)
{
    std::vector<uint8_t> f = readBytes(path);
    if (f.size() < static_cast<size_t>(kTrackHeaderSize))
        fail("track file shorter than its header: " + path.string());
    const uint32_t byteCount = static_cast<uint32_t>(f.size()) - kTrackHeaderSize;
    const int32_t tag = src.formatTag == kFormatExtensible ? src.subFormatTag : src.formatTag;
    const auto blockAlign = static_cast<uint32_t>(src.blockAlign);
    const bool ok = std::equal(f.begin(), f.begin() + 4, "RIFF") && le32(f, 4) == f.size() - 8 &&
                    std::equal(f.begin() + 8, f.begin() + 16, "WAVEfmt ") && le32(f, 16) == 18 &&
                    le16(f, 20) == static_cast<uint32_t>(tag) && le16(f, 22) == static_cast<uint32_t>(src.channels) &&
                    le32(f, 24) == static_cast<uint32_t>(src.samplesPerSec) &&
                    le32(f, 28) == static_cast<uint32_t>(src.samplesPerSec) * blockAlign &&
                    le16(f, 32) == blockAlign && le16(f, 34) == static_cast<uint32_t>(src.bitsPerSample) &&
                    std::equal(f.begin() + 38, f.begin() + 42, "fact") && le32(f, 46) == byteCount / blockAlign &&
                    std::equal(f.begin() + 50, f.begin() + 54, "data") && le32(f, 54) == byteCount &&
                    byteCount % blockAlign == 0;
    if (!ok)
        fail("track file header does not describe its audio or its source: " + path.string());
    return {f.begin() + kTrackHeaderSize, f.end()};
}

// What the window shows of the loaded document. A refused file must leave it
// all as it was: both grids, the file details, the seconds and tracks.
struct Shown {
    std::vector<std::string> cells;
    std::string details;
    int32_t secondRowCount = 0;
    int32_t trackCount = 0;
    double duration = 0;
    bool operator==(const Shown&) const = default;
};

Shown shown(const Session& s, const MemorySurface& ui)
{
    Shown out{{}, ui.labelText(LabelId::Label9), s.doc.secondRowCount, s.doc.trackCount, s.doc.waveInfo.duration};
    for (GridId g : {GridId::StringGrid1, GridId::StringGrid2})
        for (int r = 0; r < ui.rowCount(g); ++r)
            for (int c = 0; c < 4; ++c)
                out.cells.push_back(ui.cell(g, c, r));
    return out;
}

void select(MemorySurface& ui, int second) { ui.clickRow(second + 1); }

} // namespace

void loadAndCut(const uint8_t* data, size_t size)
{
    Scratch& dir = scratch();
    for (const fs::directory_entry& e : fs::directory_iterator(dir.out()))
        fs::remove_all(e.path());
    writeBytes(dir.input(), data, size);
    Choices pick(data, size);

    Desk& d = desk();
    d.reset();
    MemorySurface& ui = d.ui;
    Session& s = d.s;
    const Shown before = shown(s, ui);
    ui.moveSlider(SliderId::TrackBar1, pick.zeroLevel());
    ui.openAnswers.push_back(dir.input());
    Open1Click(s);
    finishJobs(ui, s);

    // The same walk over the bytes in memory, to hold the file reader to it.
    MemoryByteStream memory(std::vector<uint8_t>(data, data + size));
    WaveInfo info;
    int64_t dataStart = 0;
    const bool headerWalked = readWaveHeader(memory, info, dataStart) == 1;

    if (!ui.messages.empty()) {
        checkRefusal(ui, headerWalked);
        check(shown(s, ui) == before, "a refused file changed the document on screen");
        return;
    }
    const Document& doc = s.doc;
    check(headerWalked, "a file the header walk refuses was loaded");
    checkSameHeader(doc, info, dataStart);
    check(formatAccepted(doc.waveInfo), "a format that cannot be cut was loaded");
    check(doc.dataStart + doc.waveInfo.audioBytes <= static_cast<int64_t>(size), "the audio reaches past the file");
    const int last = doc.secondRowCount - 2;
    check(last >= 0 && last < kSecondCapacity, "listed seconds outside the second table");
    check(ui.rowCount(GridId::StringGrid1) == doc.secondRowCount, "seconds grid and secondRowCount disagree");
    check(doc.breakCount == 0 && doc.trackCount == 1, "a fresh Open left break points");

    // An offset on second 0 now and then, then one or two break points with
    // offsets of their own, and a step with "P" and "N".
    if (pick.below(4) == 0) {
        select(ui, 0);
        ui.moveSlider(SliderId::TrackBar2, pick.offsetMs());
    }
    const int breaks = last >= 1 ? 1 + pick.below(2) : 0;
    for (int i = 0; i < breaks; ++i) {
        select(ui, 1 + pick.below(last));
        ui.moveSlider(SliderId::TrackBar2, pick.offsetMs());
        Button10Click(s);
    }
    Button8Click(s);
    Button7Click(s);
    check(doc.trackCount == doc.breakCount + 1, "trackCount is not breakCount + 1");
    check(ui.messages.empty(), "a break on a listed second other than 0 was refused");

    ui.chooseOutputFolder(dir.outFolder());
    Button3Click(s);
    finishJobs(ui, s);
    // Cuts that leave a track empty are refused with one box naming them, and
    // nothing is written; every other set of cuts is written whole.
    if (const CutPlan plan = makeCutPlan(doc); !plan.ok()) {
        check(ui.messages.size() == 1 && ui.messages.front().text == plan.refusal,
              "cuts that leave a track empty were not refused with their box");
        check(fs::is_empty(dir.out()), "refused cuts wrote files");
        ui.messages.clear();
    } else {
        if (!ui.messages.empty())
            fail("\"Generate Files\" failed on a file that loaded: " + ui.messages.front().text);
        check(ui.labelText(LabelId::Label11) == "Done", "Label11 does not say Done after a generation");
        for (ControlId c : kGeneratingControls)
            check(ui.isEnabled(c), "a control stayed disabled after the generation");
        check(ui.isEnabled(ControlId::Open1), "File > Open stayed disabled after the generation");

        // The tracks, end to end, are the audio from the first cut to the last
        // whole frame: nothing lost, nothing invented, nothing from past the audio.
        std::vector<uint8_t> joined;
        for (int k = 0; k < doc.trackCount; ++k) {
            const std::vector<uint8_t> audio = trackAudio(trackFileName(k, dir.outFolder()), doc.waveInfo);
            joined.insert(joined.end(), audio.begin(), audio.end());
        }
        const auto files = std::distance(fs::directory_iterator(dir.out()), fs::directory_iterator());
        check(files == doc.trackCount, "the output folder holds files other than the tracks");
        const WaveInfo& w = doc.waveInfo;
        const int64_t audioEnd = wholeFrameBytes(w);
        const int64_t firstFrame = int64_t{doc.secondTable[0].offsetMs} * w.samplesPerSec / 1000;
        const int64_t firstCut = std::clamp<int64_t>(firstFrame * w.blockAlign, 0, audioEnd);
        const uint8_t* audioStart = data + doc.dataStart;
        check(std::equal(joined.begin(), joined.end(), audioStart + firstCut, audioStart + audioEnd),
              "the tracks end to end are not the source's audio");
    }

    // Re-load with another zero level keeps every break point.
    const int32_t breaksBefore = doc.breakCount;
    ui.moveSlider(SliderId::TrackBar1, pick.zeroLevel());
    Button4Click(s);
    finishJobs(ui, s);
    check(ui.messages.empty(), "Re-load of an unchanged file failed");
    check(doc.breakCount == breaksBefore && doc.trackCount == breaksBefore + 1, "Re-load lost break points");
}

} // namespace qs::fuzz
