#include "cli/Cli.h"
#include "cli/CliLoad.h"

namespace qs::cli {

int runPlay(const std::vector<std::string>&, std::ostream&, std::ostream& err)
{
    return usageError(err, "play is not built yet");
}

} // namespace qs::cli
