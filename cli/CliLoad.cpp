#include "cli/CliLoad.h"

#include "cli/Cli.h"
#include "core/Load.h"
#include "core/StartUp.h"

#include <charconv>
#include <filesystem>
#include <ostream>

namespace qs::cli {

Headless::Headless() : session(ui)
{
    bindDocumentHandlers(ui, session);
    FormCreate(session);
}

bool openFile(Headless& h, const std::string& path, int zeroLevel, std::ostream& err)
{
    h.ui.setSliderPosition(SliderId::TrackBar1, zeroLevel);
    const size_t before = h.ui.messages.size();
    // Absolute, as a file dialog answers: the output folder is the file's own.
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    h.ui.openAnswers.push_back(ec ? path : absolute.string());
    Open1Click(h.session);
    if (h.ui.messages.size() == before)
        return true;
    err << h.ui.messages.back().text << '\n';
    return false;
}

std::optional<int> parseInt(const std::string& text, int min, int max)
{
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || value < min || value > max)
        return std::nullopt;
    return value;
}

int usageError(std::ostream& err, const std::string& what)
{
    err << "quillstone-cli: " << what << '\n' << usageText();
    return kExitUsage;
}

std::string rowLine(const Surface& ui, GridId grid, int row)
{
    std::string line;
    for (int col = 0; col < 4; ++col) {
        if (col > 0)
            line += '\t';
        line += ui.cell(grid, col, row);
    }
    return line;
}

} // namespace qs::cli
