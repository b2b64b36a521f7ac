#pragma once
// Break points as files other programs write and read, for a front end that
// offers them all: a cue sheet (burners, players, shnsplit), a label file
// (Audacity's) and a plain list of times, and their import. Each has a header
// of its own; this one gathers them.

#include "core/interchange/BreakPointImport.h"
#include "core/interchange/CueSheet.h"
#include "core/interchange/LabelFile.h"
#include "core/interchange/TimeList.h"
