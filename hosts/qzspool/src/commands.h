// qzspool: the spooler's administration from the command line.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace qz::qzspool {

// Runs one command (args without the program name); 0 on success, 1 on a
// failed operation, 2 on a usage error. Results go to `out`, errors to `err`.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace qz::qzspool
