#pragma once
// The label file, as Audacity writes and reads it ("start<TAB>end<TAB>label"
// a line): written from the cut plan in whole milliseconds, so that it reads
// back to the same break points and offsets at any rate, and read into times
// for the import (BreakPointImport.h). Texts in, texts out.

#include "core/document/Document.h"
#include "core/interchange/InterchangeText.h"
#include "core/text/AlbumTexts.h"

#include <string>
#include <vector>

namespace qs {

// The label file of a document whose track table is rebuilt: per track
// "start<TAB>end<TAB>label\n", seconds with six decimals, label = the track's
// title, empty for an untitled track (a label is a title when read back). A start is the cut in whole
// milliseconds (second x 1000 + offset, as the split's grid shows it), so the
// file reads back to the same break points and offsets at any rate; the last
// track ends at the audio's last whole frame.
std::string labelFileText(const Document& doc, const std::vector<TrackText>& texts = {});

// True when the first line that is not blank and does not start with '\'
// holds two numbers before a tab.
bool isLabelFile(const std::vector<TextLine>& lines);

// The start of each label, with the label as its title: an empty label is an
// untitled track, and so is "Track nn" as the n-th label, which files written
// before untitled tracks had empty labels hold. Lines starting with '\'
// (spectral selections) are skipped; decimal commas are read as points.
TimesRead readLabelFile(const std::vector<TextLine>& lines);

} // namespace qs
