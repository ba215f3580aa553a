// qzspool: the spooler's administration from the command line.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace qz::qzspool {

// Runs one command (args without the program name); 0 on success, 1 on a
// failed operation, 2 on a usage error; "--help" among them writes the help
// to `out` instead. Results go to `out`, errors to `err`. `terminal`: `out`
// is a terminal, whose listings get a header row.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool terminal = false);

}  // namespace qz::qzspool
