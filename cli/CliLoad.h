#pragma once
// What every command shares: a headless window, an Open of FILE, and the
// parsing of whole-number options.

#include "core/MemorySurface.h"
#include "core/Session.h"

#include <iosfwd>
#include <optional>
#include <string>

namespace qs::cli {

// A surface with its handlers bound and its creation state applied.
struct Headless {
    Headless();
    MemorySurface ui;
    Session session;
};

// Sets the zero-level slider, then opens path as File > "Open" does. On a
// failed load writes the message box text as one line on err and returns false.
bool openFile(Headless& h, const std::string& path, int zeroLevel, std::ostream& err);

// A whole decimal number in [min, max], or nothing.
std::optional<int> parseInt(const std::string& text, int min, int max);

// Writes "quillstone-cli: <what>" and the usage to err; returns kExitUsage.
int usageError(std::ostream& err, const std::string& what);

// The four cells of a grid row joined by tabs.
std::string rowLine(const Surface& ui, GridId grid, int row);

} // namespace qs::cli
