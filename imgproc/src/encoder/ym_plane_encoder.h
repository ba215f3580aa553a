// The plane encoder of one graphics block: picks the block's planes out of
// every output line, applies the diagnostic masks, cuts the blank ends,
// sends the LF, compress and raster commands on the block's stream and
// counts the dots. The finishing-fluid block's encoder instead screens the
// fluid plane from the 16-bit lines through its ink curve.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "encoder/fluid_amount.h"
#include "encoder/ink_curve.h"
#include "encoder/line_output.h"
#include "encoder/plane_masks.h"
#include "stages/plane_encoder.h"

namespace rasterprep {

// The finishing-fluid block is the only block the print mode lookup plans
// with neither colour nor white.
bool IsFinishingFluidBlock(const YMBlockDesc& block);

// Whether the block's plane lines can be held and described: no plane line
// of more than 65535 dots, and for the fluid block line bytes enough for two
// bits per pixel of the line width.
bool PlaneLinesFit(const PlaneEncoderConfig& config);

class YMPlaneEncoder final : public PlaneEncoder {
public:
    // Checks the configuration, makes the buffers and reads the ink curve.
    // Null with `error` set on failure:
    //   -243 a plane line of more than 65535 dots, or a fluid plane whose
    //        line bytes cannot hold two bits per pixel of the line width;
    //   -245 a fluid block whose curve id is outside 0-3, or a file without
    //        the curve's row; -244 no ink curve file; -242 no memory.
    static std::unique_ptr<PlaneEncoder> Create(const PlaneEncoderConfig& config,
                                                std::int32_t& error);

    bool HasWrittenLine() const override { return output_.HasWrittenLine(); }
    std::int32_t WriteZeroLine(std::int32_t planeType) override;
    std::int32_t EncodeLine(const LineRecord& line, std::int32_t altFlag) override;
    std::int32_t EncodeFluidLine(const LineRecord& wideLine, std::int32_t altFlag) override;
    const DotCounters& DotCounts() const override { return dotCounts_; }
    std::int32_t Release() override { return 0; }

    std::int32_t lineNumber() const { return lineNumber_; }
    std::int32_t minLine() const { return output_.minLine(); }
    std::int32_t maxLine() const { return output_.maxLine(); }
    const InkCurve& curve() const { return curve_; }

private:
    explicit YMPlaneEncoder(const PlaneEncoderConfig& config);

    void CountDots(const LineRecord& line);
    void CountFluidDots();

    PlaneEncoderConfig config_;
    bool fluid_;
    DotCounters dotCounts_{};
    std::int32_t lineNumber_ = 0;
    LineOutput output_;
    DotSizeFilter dotSizeFilter_;
    InkCurve curve_{};
    std::int32_t fluidLevel_ = 0;
    float fluidWhiteWeight_ = 1.0f;
    std::vector<std::uint16_t> fluidAmount_;  // one per pixel of the line width
    std::vector<std::uint8_t> fluidOutA_;     // line bytes each
    std::vector<std::uint8_t> fluidOutB_;
};

}  // namespace rasterprep
