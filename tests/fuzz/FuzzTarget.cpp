// libFuzzer's entry: every input it makes goes through the load and the cut.
#include "tests/fuzz/LoadCutEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qs::fuzz::loadAndCut(data, size);
    return 0;
}
