#pragma once
// Selecting a second: by the grid, or by "P" and "N".

#include "session/Session.h"

namespace qs {

void showSelectedSecond(Session& s, int second);
void StringGrid1Click(Session& s);
void Button7Click(Session& s); // "P"
void Button8Click(Session& s); // "N"

} // namespace qs
