#include "engine_controls.h"

#include "engine/ym_engine.h"
#include "lifecycle/engine_of_handle.h"
#include "lifecycle/page_timers.h"

namespace qzraster {
namespace {

bool Configure(YMHandle handle, bool serial, bool timers) {
    rasterprep::Engine* engine = rasterprep::EngineOfHandle(handle);
    if (engine == nullptr ||
        !engine->SetRunOptions({serial ? rasterprep::ThreadPolicy::kSerial : rasterprep::ThreadPolicy::kParallel,
                                timers, nullptr})) {
        return false;
    }
    return rasterprep::SetPageTimers(handle, timers);
}

bool Times(YMHandle handle, EngineStageTimes& times) {
    rasterprep::StageTimes t;
    if (!rasterprep::ReadPageTimes(handle, t)) return false;
    times = {t.separation, t.choke, t.halftoning, t.output, t.drain, t.preview, t.pageEnd};
    return true;
}

}  // namespace

const EngineControls& ProductionEngineControls() {
    static constexpr EngineControls kControls = {&Configure, &Times};
    return kControls;
}

}  // namespace qzraster
