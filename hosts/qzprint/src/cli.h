// The qzprint program: prints an image through a rendering plug-in, playing
// Unidrv around it. Exit codes: 0 printed; 1 a plug-in call failed; 2 usage,
// image, device mode, description or plug-in; 3 printer or output.
#pragma once

#include <ostream>

namespace qzprint {

int RunQzprint(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace qzprint
