#include "lut/lookup_table_stage.h"

#include <new>

#include "lut/lut_lookup.h"

namespace rasterprep {

std::unique_ptr<LookupTable> ColorLutStage::Open(const LookupTableConfig& config,
                                                 std::int32_t& error) {
    error = 0;
    if (config.print == nullptr || config.job == nullptr) {
        error = kErrLutAlloc;
        return nullptr;
    }
    int code = 0;
    YMColorLutHandle* handle = OpenYMColorLut(*config.print, *config.job, config.planes, &code);
    if (handle == InvalidLutHandle()) {
        error = code;
        return nullptr;
    }
    std::unique_ptr<LookupTable> stage(new (std::nothrow) ColorLutStage(handle));
    if (!stage) {
        CloseYMColorLut(handle);
        error = kErrLutAlloc;
    }
    return stage;
}

ColorLutStage::~ColorLutStage() { Release(); }

std::int32_t ColorLutStage::Release() {
    const std::int32_t rc = CloseYMColorLut(handle_);
    handle_ = nullptr;
    return rc;
}

std::int32_t ColorLutStage::LookupLine(const std::uint8_t* pixels, std::uint16_t* const lines[],
                                       int count, int start) const {
    return YMLutLookup(handle_, pixels, lines, count, start);
}

}  // namespace rasterprep
