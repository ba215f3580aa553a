// The run loop: open, the bands, the page end and the close, through the
// library's exports, with the output written via the file-backed callback.
#pragma once

#include <ostream>
#include <string>

#include "engine_controls.h"
#include "hostcommon/image_reader.h"
#include "hostcommon/settings.h"
#include "library_exports.h"

namespace qzraster {

struct RunNames {
    std::string image;   // as given, for messages
    std::string output;  // where the job goes
};

enum class ThreadChoice { kLibrary, kSerial, kParallel };  // --threads none, 1, 4

struct RunOptions {
    // A line there is rewritten after every band ("band B of N, line L of
    // H") and ended after the last.
    std::ostream* progress = nullptr;
    // Needs `controls` unless kLibrary.
    ThreadChoice threads = ThreadChoice::kLibrary;
    // The stage-time summary on `out` once the job is written; the engine's
    // stages need `controls`, the export calls are timed here.
    bool times = false;
    const EngineControls* controls = nullptr;
};

// Prints the image through `exports`. Returns the exit status: 0 written,
// 1 an export or the callback failed, 2 the image is larger than a job
// takes (nothing is written) or failed midway, 3 the output files failed.
int PrintImage(const hostcommon::Settings& settings, hostcommon::ImageReader& image,
               const RunNames& names, const LibraryExports& exports, std::ostream& out,
               std::ostream& err, const RunOptions& options = {});

}  // namespace qzraster
