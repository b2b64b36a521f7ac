/*
 * Decides whether a recording's samples fit FLAC, builds the stream format and Vorbis comments,
 * and turns a source byte range into a FLAC file. writeFlacTrack reads blocks of whole frames with
 * readAllAt, widens them to top-aligned 32-bit samples with decodePcm, and feeds them to the
 * encoder between begin and finish. Any failed read, encoder call or stop returns at once,
 * destroying the encoder.
 */
#include "export/FlacTrack.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace qs {

namespace {

constexpr int kMaxFlacChannels = 8;

// Source bytes read, decoded and encoded at a time (whole frames of them).
constexpr int64_t kFlacBlockBytes = int64_t{1} << 20;

// Reads n bytes at pos; false with the ending set when the source ends or
// fails first.
bool readAllAt(int fd, uint8_t* into, int64_t n, int64_t pos, CopyResult& end)
{
    // pread may return fewer bytes than asked, so the loop advances the buffer and offset until
    // all n arrive; EINTR retries the same read.
    while (n > 0) {
        const ssize_t got = ::pread(fd, into, static_cast<size_t>(n), pos);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            end = {CopyEnd::ReadFailed, errno};
            return false;
        }
        if (got == 0) {
            end = {CopyEnd::SourceEnded, 0};
            return false;
        }
        into += got;
        pos += got;
        n -= got;
    }
    return true;
}

// An encoder fault always counts as a write failure; with error 0 the reason travels in the text.
FlacTrackResult failed(const FlacFault& fault) { return {{CopyEnd::WriteFailed, fault.error}, fault.text}; }

} // namespace

std::string flacRefusal(const WaveInfo& info)
{
    const int tag = effectiveFormatTag(info);
    const int bits = info.bitsPerSample;
    // Any tag other than PCM is named float here, and 32-bit integer is caught by the width test.
    if (tag != kFormatPcm || bits > 24)
        return "FLAC holds integer samples of 8 to 24 bits; this recording has " + std::to_string(bits) + "-bit " +
               (tag == kFormatPcm ? "integer" : "float") + " samples. Choose WAV.";
    if (info.channels > kMaxFlacChannels)
        return "FLAC holds at most 8 channels; this recording has " + std::to_string(info.channels) +
               ". Choose WAV.";
    // The streamable subset's rates: anything below 2^16, multiples of 10
    // beyond, up to 655350 (the largest rate its frame header can state).
    const int rate = info.samplesPerSec;
    // 96000 Hz passes (above 65535 but a multiple of 10); 70001 and 700000 are refused.
    if (rate > 655350 || (rate > 65535 && rate % 10 != 0))
        return "FLAC holds sample rates up to 65535 Hz, and multiples of 10 Hz up to 655350 Hz; this recording has " +
               std::to_string(rate) + " Hz. Choose WAV.";
    return {};
}

FlacStreamFormat flacStreamFormat(const WaveInfo& info, int level, std::vector<VorbisComment> comments)
{
    FlacStreamFormat format;
    format.channels = info.channels;
    format.sampleRate = info.samplesPerSec;
    format.bitsPerSample = info.bitsPerSample;
    format.level = level;
    format.comments = std::move(comments);
    return format;
}

std::vector<VorbisComment> vorbisComments(const TrackTags& tags)
{
    std::vector<VorbisComment> comments;
    const auto add = [&comments](const char* field, const std::string& text) {
        if (!text.empty())
            comments.push_back({field, text});
    };
    add("TITLE", tags.title);
    add("ARTIST", tags.artist);
    add("ALBUM", tags.album);
    add("ALBUMARTIST", tags.albumArtist);
    // to_string never yields an empty string, so both numbers are always added, even when 0.
    add("TRACKNUMBER", std::to_string(tags.number));
    add("TRACKTOTAL", std::to_string(tags.total));
    add("DATE", tags.date);
    add("GENRE", tags.genre);
    return comments;
}

void decodePcm(const uint8_t* bytes, std::size_t count, int bits, int32_t* samples)
{
    // Built in unsigned arithmetic and read back as two's complement: the top
    // byte carries the sign. 8-bit WAV is unsigned around 128; flipping its
    // top bit makes it signed.
    const auto at = [](uint8_t b, int shift) { return static_cast<uint32_t>(b) << shift; };
    switch (bits) {
    case 8:
        for (std::size_t i = 0; i < count; ++i)
            samples[i] = static_cast<int32_t>(at(bytes[i] ^ 0x80, 24));
        break;
    case 16:
        for (std::size_t i = 0; i + 1 < count; i += 2)
            samples[i / 2] = static_cast<int32_t>(at(bytes[i], 16) | at(bytes[i + 1], 24));
        break;
    case 24:
        for (std::size_t i = 0; i + 2 < count; i += 3)
            samples[i / 3] = static_cast<int32_t>(at(bytes[i], 8) | at(bytes[i + 1], 16) | at(bytes[i + 2], 24));
        break;
    default: break;
    }
}

FlacTrackResult writeFlacTrack(const FlacEncoderFactory& makeEncoder, FlacStreamFormat format, int source,
                               int64_t sourceAt, int64_t byteCount, int target,
                               const std::function<bool(int64_t done)>& beforeBlock)
{
    // frameBytes must be above zero. With 16-bit stereo, frameBytes is 4, and byteCount 1003 gives
    // wholeBytes 1000 and totalFrames 250.
    const int sampleBytes = format.bitsPerSample / 8;
    const int64_t frameBytes = int64_t{sampleBytes} * format.channels;
    const int64_t wholeBytes = byteCount - byteCount % frameBytes;
    format.totalFrames = wholeBytes / frameBytes;

    const std::unique_ptr<FlacEncoder> made = makeEncoder ? makeEncoder() : nullptr;
    if (!made)
        return failed({0, "no FLAC encoder could be made"});
    FlacEncoder& encoder = *made;
    FlacFault fault;
    if (!encoder.begin(target, format, fault))
        return failed(fault);

    // The largest whole number of frames within 1 MiB, at least one frame: 24-bit stereo (6 bytes)
    // gives 174762 frames, 1048572 bytes.
    const int64_t blockBytes = std::max(kFlacBlockBytes / frameBytes, int64_t{1}) * frameBytes;
    // Sized to the track when it is shorter than a block; a track with no whole frame gets empty
    // buffers, skips the loop and finishes an empty stream.
    std::vector<uint8_t> bytes(static_cast<size_t>(std::min(blockBytes, wholeBytes)));
    std::vector<int32_t> samples(bytes.size() / static_cast<size_t>(sampleBytes));
    for (int64_t done = 0; done < wholeBytes;) {
        // A stop returns without finish, leaving the file no whole FLAC file.
        if (beforeBlock && !beforeBlock(done))
            return {{CopyEnd::Stopped, 0}, {}};
        const int64_t block = std::min(blockBytes, wholeBytes - done);
        CopyResult end;
        if (!readAllAt(source, bytes.data(), block, sourceAt + done, end))
            return {end, {}};
        decodePcm(bytes.data(), static_cast<size_t>(block), format.bitsPerSample, samples.data());
        // Both blockBytes and wholeBytes are multiples of frameBytes, so every block is whole
        // frames.
        if (!encoder.write(samples.data(), block / frameBytes, fault))
            return failed(fault);
        done += block;
    }
    if (!encoder.finish(fault))
        return failed(fault);
    return {};
}

} // namespace qs
