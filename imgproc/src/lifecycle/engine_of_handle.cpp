#include "lifecycle/engine_of_handle.h"

#include "lifecycle/process_record.h"

namespace rasterprep {

YMEngine* EngineOfHandle(YMHandle handle) {
    if (handle == 0 || handle == -1) return nullptr;
    const auto* record = reinterpret_cast<const ProcessRecord*>(handle);
    return dynamic_cast<YMEngine*>(record->engine.get());
}

}  // namespace rasterprep
