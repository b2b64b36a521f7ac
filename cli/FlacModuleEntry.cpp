// The inside of libquillstone-flac.so: libsndfile's FLAC encoder, made on request.

#include "cli/FlacModule.h"
#include "export/SndfileFlacEncoder.h"

extern "C" __attribute__((visibility("default"))) qs::FlacEncoder* quillstone_flac_encoder()
{
    return qs::makeSndfileFlacEncoder().release();
}
