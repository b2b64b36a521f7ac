/*
 * Holds the one process-wide set of replaceable track-file calls, made on first use.
 */
#include "export/TrackFileCalls.h"

namespace qs {

TrackFileCalls& trackFileCalls()
{
    static TrackFileCalls calls;
    return calls;
}

} // namespace qs
