/*
 * Gives each thread its own LineGenerator, created the first time that thread uses it.
 */
#include "halftone/line_generator.h"

namespace rasterprep {

LineGenerator& ThreadLineGenerator() {
    thread_local LineGenerator generator;
    return generator;
}

}  // namespace rasterprep
