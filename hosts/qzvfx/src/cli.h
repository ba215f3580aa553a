// qzvfx's commands, apart from main so that tests run them in-process.
//
//   qzvfx make OUT [--version NAME=V ...] [--part-size N] [--seed S]
//   qzvfx check FILE
//   qzvfx --help          the usage and what each command does (exit 0)
//
// NAME is main, actuator, message, testprint, head or lcd; V the user's form
// of a version ("1.02.0003"). make writes a package of the builder's layout;
// check prints "ok", the six versions and where each part lies, or the
// failing step (with both CRCs at the CRC step). Exit 0 on success, 1 when
// the check fails or the file cannot be written, 2 on a usage error.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace qzvfx {

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace qzvfx
