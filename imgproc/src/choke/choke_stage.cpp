/*
 * Builds the production choke and reports failure only through a null result.
 */
#include "choke/choke_stage.h"

#include <new>

#include "choke/cut_white_impl.h"

namespace rasterprep {

std::unique_ptr<CutWhite> MakeProductionChoke(const ChokeConfig& config, std::int32_t& error) {
    error = 0;
    // A bad_alloc while building the impl becomes a null result, with error still 0.
    try {
        return std::make_unique<CutWhiteImpl>(config.white, config.samples);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace rasterprep
