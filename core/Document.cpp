/*
 * Makes the Document on the heap and cuts audio byte counts to whole frames.
 */
#include "core/Document.h"

namespace qs {

std::unique_ptr<Document> makeDocument()
{
    return std::make_unique<Document>();
}

int64_t wholeFrameBytes(const WaveInfo& info)
{
    if (info.blockAlign <= 0)
        return 0;
    // A partial last frame is dropped: 1003 bytes with blockAlign 4 give 1000.
    return info.audioBytes - info.audioBytes % info.blockAlign;
}

} // namespace qs
