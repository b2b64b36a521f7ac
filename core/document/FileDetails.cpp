/*
 * Builds the eight-line File Details text from the document's path and WaveInfo, one "name= value"
 * line each, with the numbers written as decimal integers.
 */
#include "core/document/FileDetails.h"

#include "core/text/Paths.h"

namespace qs {

std::string fileDetailsText(const Document& doc, bool loadedSize)
{
    const WaveInfo& w = doc.waveInfo;
    std::string text;
    text += "File name= " + fileNameOf(doc.sourcePath) + '\n';
    text += "Wave Data Type= " + std::to_string(w.formatTag) + '\n';
    text += "Channel= " + std::to_string(w.channels) + '\n';
    text += "Sampling Frequency= " + std::to_string(w.samplesPerSec) + " Hz\n";
    text += "Byte/Sec X Ch X Freq.= " + std::to_string(w.avgBytesPerSec) + '\n';
    text += "Byte/Sample= " + std::to_string(w.blockAlign) + '\n';
    text += "Bit/Sample= " + std::to_string(w.bitsPerSample) + '\n';
    // audioBytes replaces the declared dataSize only when loadedSize is asked and the header flags
    // sizeBeyondHeader.
    const uint64_t size = loadedSize && w.sizeBeyondHeader ? static_cast<uint64_t>(w.audioBytes) : w.dataSize;
    text += "Data Size= " + std::to_string(size);
    return text;
}

} // namespace qs
