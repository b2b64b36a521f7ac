// Writes the fuzzer's seed corpus: small recordings (a few KB) of every layout
// the load accepts, the odd chunks real files carry, cut-short and oversized
// data chunks, and a few files the load must refuse. Low sample rates keep
// several listed seconds, silent and loud, inside a few KB.
//
//   qs_fuzz_make_seeds FOLDER
#include "tests/support/WavBuilder.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace qs::test;
using namespace std::string_literals;

namespace {

WavFormat format(int tag, int channels, int rate, int bits, bool extensible = false)
{
    return {tag, channels, rate, bits, extensible};
}

// Tone, a silent gap, tone: the shape every split starts from.
WavBuilder song(WavFormat f, double a, double gap, double b)
{
    WavBuilder w(f);
    w.tone(a, 0.5, f.rate / 8.0).silence(gap).tone(b, 0.3, f.rate / 5.0);
    return w;
}

std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// A canonical 16-bit mono header at 100 Hz whose "fmt " chunk says size, with
// the given format tag and blockAlign, then 400 bytes of audio.
std::vector<uint8_t> handMade(uint32_t fmtSize, uint32_t tag, uint32_t blockAlign, bool dataFirst = false)
{
    std::vector<uint8_t> fmt;
    putLe16(fmt, tag);
    putLe16(fmt, 1);
    putLe32(fmt, 100);
    putLe32(fmt, 200);
    putLe16(fmt, blockAlign);
    putLe16(fmt, 16);
    fmt.resize(fmtSize);
    std::vector<uint8_t> data(400);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 37);

    std::vector<uint8_t> out = bytesOf("RIFF");
    putLe32(out, 0);
    for (char c : std::string("WAVE"))
        out.push_back(static_cast<uint8_t>(c));
    auto chunk = [&out](const char* id, const std::vector<uint8_t>& body) {
        out.insert(out.end(), id, id + 4);
        putLe32(out, static_cast<uint32_t>(body.size()));
        out.insert(out.end(), body.begin(), body.end());
    };
    if (dataFirst)
        chunk("data", data);
    chunk("fmt ", fmt);
    if (!dataFirst)
        chunk("data", data);
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: qs_fuzz_make_seeds FOLDER\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    auto put = [&dir](const std::string& name, const std::vector<uint8_t>& bytes) {
        writeFile(dir / name, bytes);
    };

    put("pcm16-stereo.wav", song(format(1, 2, 100, 16), 2.0, 2.0, 2.5).bytes());
    put("pcm8-mono.wav", song(format(1, 1, 400, 8), 3.0, 2.0, 2.25).bytes());
    put("pcm24-mono.wav", song(format(1, 1, 200, 24), 2.0, 1.5, 1.5).bytes());
    put("pcm32-stereo.wav", song(format(1, 2, 50, 32), 2.0, 2.0, 2.2).bytes());
    put("float32-stereo.wav", song(format(3, 2, 64, 32), 2.0, 1.5, 2.0).bytes());
    put("float64-mono.wav", song(format(3, 1, 64, 64), 2.0, 1.5, 2.0).bytes());
    put("extensible-pcm16.wav", song(format(1, 2, 100, 16, true), 2.0, 2.0, 2.0).bytes());
    put("extensible-float32.wav", song(format(3, 1, 100, 32, true), 2.0, 2.0, 2.0).bytes());
    put("pcm8-mono-1hz-long.wav", song(format(1, 1, 1, 8), 1200.0, 600.0, 1200.0).bytes());
    put("whole-seconds.wav", song(format(1, 1, 8, 8), 4.0, 3.0, 3.0).bytes());
    put("under-one-second.wav", WavBuilder(format(1, 2, 100, 16)).tone(0.5).bytes());
    put("no-audio.wav", WavBuilder(format(1, 2, 100, 16)).bytes());

    put("list-before-data.wav",
        song(format(1, 1, 200, 16), 2.0, 2.0, 2.0).chunkBeforeData({"LIST", bytesOf("INFOISFT\x05\0\0\0qs\0\0\0"s)}).bytes());
    put("odd-junk-and-fact.wav", song(format(1, 2, 100, 16), 2.0, 1.0, 2.0)
                                     .chunkBeforeData({"JUNK", {1, 2, 3}})
                                     .chunkBeforeData({"fact", {0x58, 0x02, 0, 0}})
                                     .bytes());
    put("trailing-chunk.wav",
        WavBuilder(format(1, 1, 101, 8)).tone(2.0).silence(2.0).tone(1.5).chunkAfterData({"LIST", bytesOf("odd")}).bytes());
    {
        std::vector<uint8_t> cut = song(format(1, 2, 100, 16), 2.0, 2.0, 2.0).bytes();
        cut.resize(cut.size() - 1003); // a recording that stopped mid-frame
        put("truncated.wav", cut);
    }
    put("size-unknown.wav", song(format(1, 2, 100, 16), 2.0, 2.0, 2.0).declaredDataSize(0xFFFFFFFF).bytes());
    put("track-file-layout.wav", [] {
        // Quillstone's own track files: "fmt " of 18 bytes, then "fact".
        std::vector<uint8_t> b = handMade(18, 1, 2);
        std::vector<uint8_t> fact = bytesOf("fact");
        putLe32(fact, 4);
        putLe32(fact, 200);
        b.insert(b.begin() + 12 + 8 + 18, fact.begin(), fact.end());
        return b;
    }());

    put("refused-not-riff.wav", bytesOf("This is a text file saved under a .wav name.\r\n\x1a"));
    put("refused-avi.wav", [] {
        std::vector<uint8_t> b = handMade(16, 1, 2);
        b[8] = 'A', b[9] = 'V', b[10] = 'I', b[11] = ' ';
        return b;
    }());
    put("refused-fmt-short.wav", handMade(14, 1, 2));
    put("refused-adpcm.wav", handMade(20, 2, 2));
    put("refused-block-align.wav", handMade(16, 1, 3));
    put("refused-data-first.wav", handMade(16, 1, 2, true));
    return 0;
}
