// libFuzzer's entry: every input it makes goes through the import, the names
// and the track list.
#include "tests/fuzz/ImportNamingEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qs::fuzz::importAndName(data, size);
    return 0;
}
