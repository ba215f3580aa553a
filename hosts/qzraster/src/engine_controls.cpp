/*
 * Gathers the engine's page configuration, stage-time reader and page size limit function into one
 * static table.
 */
#include "engine_controls.h"

namespace qzraster {

const EngineControls& ProductionEngineControls() {
    static constexpr EngineControls kControls = {&rasterprep::ConfigurePage, &rasterprep::ReadPageStageTimes,
                                                  &rasterprep::PageSizeLimitsOf};
    return kControls;
}

}  // namespace qzraster
