// The command line of qzprops.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "props_host.h"

namespace qzprops {

// The options, or an error text.
std::optional<Options> ParseArguments(const std::vector<std::string>& args, std::string& error);
// Runs the command: 0 OK, 1 Cancel, 2 error (with a line on `err`); with
// "--help" among the arguments it writes the help to `out` instead (0).
int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace qzprops
