// The "File Details" text from the header fields as read.

#include "core/document/FileDetails.h"

#include <gtest/gtest.h>

#include <string>

namespace qs {
namespace {

// Checks the "File Details" text built from a document's path and wave header fields. Each
// DetailsCase pairs a test name, a source path and a WaveInfo with the exact text expected.
// fields() fills the header values and kCases lists the cases. The parameterised suite runs
// fileDetailsText over a fresh document for each case and names each test after its case.
struct DetailsCase {
    const char* name;
    const char* path;
    WaveInfo info;
    const char* text;
};

// Only the seven fields the text shows are set; every other WaveInfo member stays as a
// default-constructed WaveInfo has it.
WaveInfo fields(int32_t tag, int32_t channels, int32_t rate, int32_t avg, int32_t align, int32_t bits, uint64_t size)
{
    WaveInfo w;
    w.formatTag = tag;
    w.channels = channels;
    w.samplesPerSec = rate;
    w.avgBytesPerSec = avg;
    w.blockAlign = align;
    w.bitsPerSample = bits;
    w.dataSize = size;
    return w;
}

// Each expected text takes the file name after the last slash of the path and writes one "key=
// value" line per field, joined by newlines with none after the last. The Data Size cases run from
// small values through 2^31, 2^32 - 1 and past 32 bits, so the field's full unsigned width is
// checked.
const DetailsCase kCases[] = {
    {"OneSecondOfCd", "/rec/live.wav", fields(1, 2, 44100, 176400, 4, 16, 176400),
     "File name= live.wav\n"
     "Wave Data Type= 1\n"
     "Channel= 2\n"
     "Sampling Frequency= 44100 Hz\n"
     "Byte/Sec X Ch X Freq.= 176400\n"
     "Byte/Sample= 4\n"
     "Bit/Sample= 16\n"
     "Data Size= 176400"},
    {"Mono8Bit8000", "/rec/phone.wav", fields(1, 1, 8000, 8000, 1, 8, 80000),
     "File name= phone.wav\nWave Data Type= 1\nChannel= 1\nSampling Frequency= 8000 Hz\n"
     "Byte/Sec X Ch X Freq.= 8000\nByte/Sample= 1\nBit/Sample= 8\nData Size= 80000"},
    {"SpacesAndDots", "/home/u/My Music/Live at the Roxy. Part 2.wav", fields(1, 2, 44100, 176400, 4, 16, 4),
     "File name= Live at the Roxy. Part 2.wav\nWave Data Type= 1\nChannel= 2\nSampling Frequency= 44100 Hz\n"
     "Byte/Sec X Ch X Freq.= 176400\nByte/Sample= 4\nBit/Sample= 16\nData Size= 4"},
    // The size field is unsigned: 2^31 and up never show a minus sign.
    {"DataSizeAbove2G", "/rec/long.wav", fields(1, 2, 44100, 176400, 4, 16, 0x80000000u),
     "File name= long.wav\nWave Data Type= 1\nChannel= 2\nSampling Frequency= 44100 Hz\n"
     "Byte/Sec X Ch X Freq.= 176400\nByte/Sample= 4\nBit/Sample= 16\nData Size= 2147483648"},
    {"DataSizeUnknown", "/rec/stream.wav", fields(1, 2, 44100, 176400, 4, 16, 0xFFFFFFFFu),
     "File name= stream.wav\nWave Data Type= 1\nChannel= 2\nSampling Frequency= 44100 Hz\n"
     "Byte/Sec X Ch X Freq.= 176400\nByte/Sample= 4\nBit/Sample= 16\nData Size= 4294967295"},
    // RF64, BW64 and Wave64 sizes run past 32 bits and show in full.
    {"DataSizeOf9GiB", "/rec/night.wav", fields(1, 2, 44100, 176400, 4, 16, 9663676416u),
     "File name= night.wav\nWave Data Type= 1\nChannel= 2\nSampling Frequency= 44100 Hz\n"
     "Byte/Sec X Ch X Freq.= 176400\nByte/Sample= 4\nBit/Sample= 16\nData Size= 9663676416"},
    {"DataSizeJustPast32Bits", "/rec/tape.w64", fields(1, 2, 44100, 176400, 4, 16, 0x100000000u),
     "File name= tape.w64\nWave Data Type= 1\nChannel= 2\nSampling Frequency= 44100 Hz\n"
     "Byte/Sec X Ch X Freq.= 176400\nByte/Sample= 4\nBit/Sample= 16\nData Size= 4294967296"},
    // Formats are shown by number, never by name.
    {"CompressedTag", "/rec/mp3.wav", fields(85, 2, 44100, 16000, 1, 0, 1000),
     "File name= mp3.wav\nWave Data Type= 85\nChannel= 2\nSampling Frequency= 44100 Hz\n"
     "Byte/Sec X Ch X Freq.= 16000\nByte/Sample= 1\nBit/Sample= 0\nData Size= 1000"},
    {"Extensible", "/rec/ext.wav", fields(0xFFFE, 2, 48000, 288000, 6, 24, 600),
     "File name= ext.wav\nWave Data Type= 65534\nChannel= 2\nSampling Frequency= 48000 Hz\n"
     "Byte/Sec X Ch X Freq.= 288000\nByte/Sample= 6\nBit/Sample= 24\nData Size= 600"},
};

// Lets gtest print a failing parameter as its name rather than as the struct's raw bytes.
void PrintTo(const DetailsCase& c, std::ostream* os) { *os << c.name; }

class FileDetails : public testing::TestWithParam<DetailsCase> {};

// Each case opens a new document, so no path or header from an earlier case carries over; only
// sourcePath and waveInfo are set before the text is built.
TEST_P(FileDetails, Text)
{
    const DetailsCase& c = GetParam();
    auto doc = makeDocument();
    doc->sourcePath = c.path;
    doc->waveInfo = c.info;
    EXPECT_EQ(fileDetailsText(*doc), c.text);
}

// Each case's name becomes its test's suffix, so the names must be unique and made of letters,
// digits or underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Cases, FileDetails, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DetailsCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace qs
