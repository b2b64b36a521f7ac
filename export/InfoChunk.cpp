/*
 * Builds the tags that end a WAV track: a RIFF "LIST" chunk of type "INFO". infoListChunk collects
 * one sub-chunk per non-empty tag into a body, then puts "LIST" and the body's size before it.
 * wavTrailer puts that chunk after the audio, with a pad byte first when the audio length is odd.
 */
#include "export/InfoChunk.h"

#include <string>
#include <string_view>

namespace qs {

namespace {

void putId(std::vector<uint8_t>& out, std::string_view id) { out.insert(out.end(), id.begin(), id.end()); }

void putLe32(std::vector<uint8_t>& out, uint32_t v)
{
    // Little-endian, low byte first: 0x00000105 gives 05 01 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

void putText(std::vector<uint8_t>& out, std::string_view id, std::string_view text)
{
    // Text after an embedded NUL is dropped, and a tag left empty writes no sub-chunk.
    text = text.substr(0, text.find('\0'));
    if (text.empty())
        return;
    const auto size = static_cast<uint32_t>(text.size() + 1);
    putId(out, id);
    putLe32(out, size);
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
    // "Rain" has size 5 (four bytes and the NUL), so one pad byte follows that the size does not
    // count.
    if (size % 2 != 0)
        out.push_back(0);
}

} // namespace

std::vector<uint8_t> infoListChunk(const TrackTags& tags)
{
    std::vector<uint8_t> body;
    putId(body, "INFO");
    putText(body, "INAM", tags.title);
    putText(body, "IART", tags.artist);
    putText(body, "IPRD", tags.album);
    putText(body, "ITRK", std::to_string(tags.number));
    putText(body, "ICRD", tags.date);
    putText(body, "IGNR", tags.genre);

    std::vector<uint8_t> chunk;
    chunk.reserve(body.size() + 8);
    putId(chunk, "LIST");
    // The size counts "INFO" and the sub-chunks, not the 8 bytes of "LIST" and the size itself.
    putLe32(chunk, static_cast<uint32_t>(body.size()));
    chunk.insert(chunk.end(), body.begin(), body.end());
    return chunk;
}

std::vector<uint8_t> wavTrailer(const TrackTags& tags, int64_t audioBytes)
{
    std::vector<uint8_t> trailer;
    if (audioBytes % 2 != 0)
        trailer.push_back(0);
    const std::vector<uint8_t> list = infoListChunk(tags);
    trailer.insert(trailer.end(), list.begin(), list.end());
    return trailer;
}

} // namespace qs
