/*
 * Turns a page handle back into the record it points to and lends out the engine that record owns;
 * the caller does not take ownership.
 */
#include "lifecycle/engine_of_handle.h"

#include "lifecycle/process_record.h"

namespace rasterprep {

Engine* EngineOfHandle(YMHandle handle) {
    if (handle == 0 || handle == -1) return nullptr;
    return reinterpret_cast<const ProcessRecord*>(handle)->engine.get();
}

}  // namespace rasterprep
