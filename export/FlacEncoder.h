#pragma once
// The FLAC encoder as the generation sees it. The one implementation
// (export/SndfileFlacEncoder.h) sits on libsndfile and lives in a library of
// its own, so that only what writes FLAC links libsndfile: quillstone-cli
// loads it as a module when --format flac is asked for. Nothing here but the
// interface, so that module needs nothing else of export/.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qs {

// One "FIELD=text" of the stream's Vorbis comment block.
struct VorbisComment {
    std::string field; // TITLE, ARTIST, ...
    std::string text;  // UTF-8
};

struct FlacStreamFormat {
    int channels = 0;      // 1..8
    int sampleRate = 0;    // see flacRefusal (export/FlacTrack.h)
    int bitsPerSample = 0; // 8, 16 or 24
    int level = 5;         // compression, 0 (fastest) to 8 (smallest)
    // The frames (samples per channel) the stream will hold. Known, the
    // stream gets a seek table as the flac tool writes one: a point every 10
    // seconds from the first sample; 0, none.
    int64_t totalFrames = 0;
    // In this order after the encoder's vendor string; none: a block with the
    // vendor string alone.
    std::vector<VorbisComment> comments;
};

// Why the encoder stopped: the errno of a write into the file that failed,
// or (error 0) the encoder's own words.
struct FlacFault {
    int error = 0;
    std::string text;
};

class FlacEncoder {
public:
    virtual ~FlacEncoder() = default;
    // Starts the stream in the file open for writing at fd: written with
    // pwrite from offset 0, the descriptor's own offset unused, never closed.
    // The metadata goes out at once, so a stream without samples is still a
    // whole FLAC file.
    virtual bool begin(int fd, const FlacStreamFormat& format, FlacFault& fault) = 0;
    // frames interleaved frames, each sample its value moved to the top of 32
    // bits (value << (32 - bitsPerSample)).
    virtual bool write(const int32_t* samples, int64_t frames, FlacFault& fault) = 0;
    // The last frame, then the totals and MD5 of the STREAMINFO block. Until
    // it returns true the file is no whole FLAC file.
    virtual bool finish(FlacFault& fault) = 0;
};

// A new encoder for each track.
using FlacEncoderFactory = std::function<std::unique_ptr<FlacEncoder>()>;

} // namespace qs
