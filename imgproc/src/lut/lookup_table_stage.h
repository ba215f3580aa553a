// The lookup table as the engine's lookup-table stage: opened from the page's
// records with the plane count, closed by the engine's release.
#pragma once

#include <cstdint>
#include <memory>

#include "lut/color_lut.h"
#include "stages/lookup_table.h"

namespace rasterprep {

class ColorLutStage final : public LookupTable {
public:
    // Opens the table (OpenYMColorLut); null with `error` set on failure.
    static std::unique_ptr<LookupTable> Open(const LookupTableConfig& config, std::int32_t& error);

    ~ColorLutStage() override;

    // CloseYMColorLut of the handle; later calls find no handle (-901).
    std::int32_t Release() override;

    // The open table; null after Release.
    const YMColorLutHandle* Handle() const override { return handle_; }

    // The lookup the job needs (YMLutLookup) into lines[0..] at start.
    std::int32_t LookupLine(const std::uint8_t* pixels, std::uint16_t* const lines[],
                            int count, int start) const;

private:
    explicit ColorLutStage(YMColorLutHandle* handle) : handle_(handle) {}
    YMColorLutHandle* handle_;
};

}  // namespace rasterprep
