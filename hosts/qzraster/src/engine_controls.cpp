#include "engine_controls.h"

#include "engine/engine_of_handle.h"

namespace qzraster {
namespace {

bool Configure(YMHandle handle, bool serial, bool timers) {
    rasterprep::YMEngine* engine = rasterprep::EngineOfHandle(handle);
    if (engine == nullptr) return false;
    engine->SetRunOptions({serial ? rasterprep::ThreadPolicy::kSerial : rasterprep::ThreadPolicy::kParallel,
                           timers, nullptr});
    return true;
}

bool Times(YMHandle handle, EngineStageTimes& times) {
    const rasterprep::YMEngine* engine = rasterprep::EngineOfHandle(handle);
    if (engine == nullptr) return false;
    const rasterprep::StageTimes& t = engine->stageTimes();
    times = {t.separation, t.choke, t.halftoning, t.output, t.drain};
    return true;
}

}  // namespace

const EngineControls& ProductionEngineControls() {
    static constexpr EngineControls kControls = {&Configure, &Times};
    return kControls;
}

}  // namespace qzraster
