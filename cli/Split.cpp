#include "cli/Cli.h"
#include "cli/CliLoad.h"

namespace qs::cli {

int runSplit(const std::vector<std::string>&, std::ostream&, std::ostream& err)
{
    return usageError(err, "split is not built yet");
}

} // namespace qs::cli
