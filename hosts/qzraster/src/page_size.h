// What a job can carry, checked before anything is written: the image on
// the platen (whose sides the settings' ranges hold to what the platen
// command carries), and, with the library's limits, the width of its plane
// lines and the lines its line feeds name.
#pragma once

#include <cstdint>
#include <string>

#include "engine_controls.h"
#include "hostcommon/settings.h"

namespace qzraster {

// "" when an image of `width` x `height` pixels makes a job (or a transfer
// file) within every limit, else the refusal in words, naming the size and
// the limit. Without `controls` (a host over other stages) only the platen
// is checked.
std::string PageSizeError(const hostcommon::Settings& settings, std::int32_t width,
                          std::int32_t height, const EngineControls* controls);

}  // namespace qzraster
