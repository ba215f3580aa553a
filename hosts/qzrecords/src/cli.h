// The qzrecords program: the records the rendering plug-in opens the image
// library with for a device mode, as a qzraster settings file on standard
// output. Exit codes: 0 written; 1 the records were built with a failure
// code (they are still written); 2 usage, device mode or a setting.
#pragma once

#include <ostream>

namespace qzrecords {

int RunQzrecords(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace qzrecords
