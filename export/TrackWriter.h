#pragma once
// "Generate Files": one WAV file per track into the output folder.

#include "core/Session.h"

namespace qs {

void Button3Click(Session& s);

} // namespace qs
