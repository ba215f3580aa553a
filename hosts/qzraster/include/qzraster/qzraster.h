// qzraster: prints a PNG or PPM image through the image library's exports
// into a job file, with a file-backed write callback.
#pragma once

#include <ostream>

namespace qzraster {

struct EngineControls;

// The whole program: `qzraster [--help | --keys] [OPTIONS] SETTINGS IMAGE
// OUTPUT`. Returns the exit status (0 written; 1 an export or the write
// callback failed; 2 usage, settings or image; 3 the output or a temporary
// file). Without `controls` (a host over other stages), --threads fails
// and --times leaves out the engine's stages.
int RunQzraster(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                const EngineControls* controls = nullptr);

}  // namespace qzraster
