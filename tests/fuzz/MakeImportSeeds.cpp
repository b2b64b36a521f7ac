// Writes the seed corpus of the import and naming target: each seed is the
// recording's byte, the byte of how the texts are used, the file's text, a
// zero byte, the name pattern, a zero byte, the track list
// (ImportNamingEntry.h).
//
//   qs_fuzz_make_import_seeds FOLDER
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The recordings of ImportNamingEntry.cpp, by index.
enum Shape : unsigned char { Side = 0, Cd = 1, Short = 2, Slow = 3, Hi = 4, Tiny = 5 };
// How: 1 portable names, 2 FLAC extension, 4 added to cuts the recording has
// (which ones: how >> 3).
constexpr unsigned char kPortable = 1, kFlac = 2, kAdd = 4;

// One seed file: its name in the output folder, then the parts that main joins into its bytes, in
// the order the import and naming target reads them.
struct Seed {
    const char* name;
    Shape shape;
    // Low three bits are the kPortable, kFlac and kAdd flags; with kAdd, the bits from 3 up pick
    // which cuts the recording already has, e.g. kAdd | (2 << 3) is 4 + 16 = 20.
    unsigned char how;
    // The target splits its input on zero bytes, so a zero inside text or pattern would shift the
    // rest into the next part.
    std::string text, pattern, trackList;
};

// Each name becomes a file name, so two seeds with one name would leave only the later one on
// disk.
const Seed kSeeds[] = {
    {"cue-album", Side, kPortable,
     "\xEF\xBB\xBFREM GENRE Rock\r\nREM DATE 1977\r\nPERFORMER \"Disc\"\r\nTITLE \"Album\"\r\n"
     "FILE \"side.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n    TITLE \"One\"\r\n    PERFORMER \"A\"\r\n"
     "    INDEX 01 00:00:00\r\n  TRACK 02 AUDIO\r\n    TITLE \"Two\"\r\n    INDEX 00 03:23:00\r\n"
     "    INDEX 01 03:25:40\r\n",
     "%n - %p - %t", "1. One 3:25\n2. Two (4:10)\n"},
    {"cue-several-files", Cd, 0,
     "FILE \"other.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\nFILE \"C:\\rips\\CD.flac\" WAVE\n"
     "  TRACK 02 AUDIO\n    TITLE \"Two\"\n    INDEX 01 00:00:00\n  TRACK 03 AUDIO\n    INDEX 01 00:09:00\n",
     "%t", ""},
    {"cue-last-second", Cd, 0,
     "FILE \"cd.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 01 00:20:37\n",
     "%n", ""},
    {"cue-equal-index", Side, 0,
     "FILE \"side.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:12:38\n  TRACK 02 AUDIO\n    INDEX 01 00:12:38\n",
     "%n", ""},
    {"labels-audacity", Side, kFlac,
     "1.500000\t1.500000\tIntro\n\\\t100.000000\t2000.000000\n62,250000\t120.000000\tSecond\n", "%a %t",
     "A1 Intro\nA2) Second - 3:05\n"},
    {"times-forms", Side, kPortable | kFlac,
     "0:00 Intro\n\n1:02.5 CON\n0:01:03.250\tnul .x\n  64  Song\n0:59:59 song\n", "%t", ""},
    {"times-wrap", Side, 0, "71582789:00 wrap\n", "%n", ""},
    {"times-far", Cd, 0, "999999:00:00\n7\n", "%n", ""},
    {"times-one-cut", Side, 0, "12.4996\n12.5004\n", "%n", ""},
    {"times-at-end", Cd, 0, "20.4996\n", "%n", ""},
    {"times-tiny-rate", Tiny, 0, "0.2\n1.4996\n1.5004\n10.33\n30.6\n", "%n %t", ""},
    {"times-slow", Slow, 0,
     [] {
         // Builds 300 lines, one per second s with s % 10 as its tenths: s = 12 gives "12.2", s =
         // 20 gives "20.0", so every time rises over the one before.
         std::string t;
         for (int s = 1; s <= 300; ++s)
             t += std::to_string(s) + "." + std::to_string(s % 10) + "\n";
         return t;
     }(),
     "Same", ""},
    {"times-short", Short, 0, "0.3\n0.69\n", "%t", ""},
    {"add-times", Side, kAdd | (2 << 3), "0\n20 Twenty\n70.5\n49.98 Fifty\n", "%n %t", ""},
    {"add-start", Side, kAdd | (5 << 3), "0.4996\n1\n", "%n", ""},
    {"add-cue", Hi, kAdd | (7 << 3),
     "FILE \"hi.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:09\n  TRACK 02 AUDIO\n    INDEX 01 00:09:37\n",
     "%n", ""},
    {"names-devices", Side, kPortable, "0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n", "%t",
     "CON \nnul .x\nCOM\xC2\xB9\nLPT0\nCONIN$\nconout$.log\nSong\nsong\nEnd. . \n\xC3\x89lan\n"},
    {"names-controls", Side, 0, "0 red\xC2\x9B" "31m\n5 tab\there\n", "%t/%p\x7F", "\xC2\x85" "a\n\x1B[1mb\n"},
    {"names-long", Side, kPortable, "0\n", "%t%t%t",
     std::string(120, 'x') + "\xC3\xA9\xC3\xA9\n"},
};

} // namespace

// Writes every seed into FOLDER, creating it if needed. Wrong usage returns 2; the first file that
// cannot be written returns 1 and leaves the earlier ones in place.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: qs_fuzz_make_import_seeds FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    for (const Seed& s : kSeeds) {
        std::string bytes;
        // The Shape value, 0 to 5, becomes the first byte, which the target uses to choose the
        // recording.
        bytes += static_cast<char>(s.shape);
        bytes += static_cast<char>(s.how);
        bytes += s.text;
        // Appending the char '\0' stores a real zero byte in the std::string, so the separator
        // reaches the file.
        bytes += '\0';
        bytes += s.pattern;
        bytes += '\0';
        bytes += s.trackList;
        // trunc makes a rerun into the same folder replace a seed rather than append to it.
        std::ofstream f(folder / s.name, std::ios::binary | std::ios::trunc);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // A failed open also leaves the stream failed, so this one test covers both opening and
        // writing.
        if (!f) {
            std::fprintf(stderr, "cannot write %s\n", s.name);
            return 1;
        }
    }
    std::printf("%zu seeds written\n", sizeof kSeeds / sizeof kSeeds[0]);
    return 0;
}
