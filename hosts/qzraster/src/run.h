// The run loop: open, the bands, the page end and the close, through the
// library's exports, with the output written via the file-backed callback.
#pragma once

#include <ostream>
#include <string>

#include "image_reader.h"
#include "library_exports.h"
#include "settings.h"

namespace qzraster {

struct RunNames {
    std::string image;   // as given, for messages
    std::string output;  // where the job goes
};

// Prints the image through `exports`. Returns the exit status: 0 written,
// 1 an export or the callback failed, 2 the image failed midway, 3 the
// output files failed. With `progress`, a line there is rewritten after
// every band ("band B of N, line L of H") and ended after the last.
int PrintImage(const Settings& settings, ImageReader& image, const RunNames& names,
               const LibraryExports& exports, std::ostream& out, std::ostream& err,
               std::ostream* progress = nullptr);

}  // namespace qzraster
