#include "export/TrackWriter.h"

namespace qs {

void Button3Click(Session&) {}

} // namespace qs
