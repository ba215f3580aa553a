// The page controls of imgproc/page_controls.h, over the engine's run options
// and the page's stage timers.
#include "imgproc/page_controls.h"

#include "engine/ym_engine.h"
#include "lifecycle/engine_of_handle.h"
#include "lifecycle/page_timers.h"

namespace rasterprep {

bool ConfigurePage(YMHandle handle, bool serial, bool timers) {
    Engine* engine = EngineOfHandle(handle);
    if (engine == nullptr ||
        !engine->SetRunOptions({serial ? ThreadPolicy::kSerial : ThreadPolicy::kParallel, timers, nullptr})) {
        return false;
    }
    return SetPageTimers(handle, timers);
}

bool ReadPageStageTimes(YMHandle handle, PageStageTimes& times) {
    StageTimes t;
    if (!ReadPageTimes(handle, t)) return false;
    times = {t.separation, t.choke, t.halftoning, t.output, t.drain, t.preview, t.pageEnd};
    return true;
}

}  // namespace rasterprep
