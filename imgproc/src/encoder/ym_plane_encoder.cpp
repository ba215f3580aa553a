/*
 * Builds and runs one block's plane encoder. Create checks line sizes and the fluid curve id
 * before allocating, then loads the ink curve. EncodeLine maps each plane of a line to the block's
 * plane type, masks it, trims its blank ends and hands it to LineOutput; the planes of one line
 * share a single LF through lineFed. EncodeFluidLine instead turns a 16-bit line into two screened
 * fluid planes. Both count dots and advance lineNumber_ once per call, blank lines included, so
 * lines must arrive in order.
 */
#include "encoder/ym_plane_encoder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <span>

#include "encoder/dot_count.h"
#include "encoder/fluid_screen.h"
#include "encoder/plane_types.h"
#include "imgproc/rasterprep_codes.h"

namespace rasterprep {

namespace {

// The dot counts of a raster command are 16-bit fields.
constexpr std::int64_t kMaxLineDots = 0xFFFF;

// The most dots any plane line of the block can hold.
std::int64_t LargestLineDots(const PlaneEncoderConfig& c, bool fluid) {
    // Only the plane types the block sends are considered; e.g. 4000 line bytes at halftone 3 give
    // 4000 x 4 = 16000 colour dots, within the limit.
    std::int64_t largest = 0;
    auto consider = [&](std::int32_t planeType) {
        const std::int64_t bytes = PlaneBytes(planeType, c.lineBytes, c.halftoneType);
        largest = std::max(largest, bytes * DotsPerByte(planeType, c.halftoneType));
    };
    if (c.block.colorPresent != 0) consider(0);
    if (c.block.whiteCodeA >= 0) consider(c.block.whiteCodeA);
    if (c.block.whiteCodeB >= 0) consider(c.block.whiteCodeB);
    if (fluid) consider(kFluidPlaneA);
    return largest;
}

// The line set's bytes of a plane line, or nothing when the record is not
// an 8-bit line the encoder was made for.
bool FitsEncoder(const LineRecord& line, std::int32_t lineBytes) {
    // Rejects a missing 8-bit line set, negative counts, and more samples than the lineBytes
    // checked at Create.
    return line.lines8 != nullptr && line.planes >= 0 && line.channels >= 0 &&
           line.samples >= 0 && line.samples <= lineBytes;
}

DotSizes CountLine(std::span<const std::uint8_t> line, bool twoBit) {
    return twoBit ? CountTwoBitDots(line) : CountOneBitDots(line);
}

}  // namespace

bool IsFinishingFluidBlock(const YMBlockDesc& block) {
    return block.colorPresent == 0 && block.whiteCodeA < 0 && block.whiteCodeB < 0;
}

bool PlaneLinesFit(const PlaneEncoderConfig& config) {
    const bool fluid = IsFinishingFluidBlock(config.block);
    if (config.lineBytes < 0 || config.lineWidth < 0 ||
        LargestLineDots(config, fluid) > kMaxLineDots) {
        return false;
    }
    // Two bits per pixel: pixel p fills a field of byte p / 4.
    const std::int64_t fluidBytes = (static_cast<std::int64_t>(config.lineWidth) + 3) / 4;
    // E.g. width 10 needs (10 + 3) / 4 = 3 bytes; blocks other than the fluid block skip this
    // test.
    return !fluid || config.lineBytes >= fluidBytes;
}

std::unique_ptr<PlaneEncoder> YMPlaneEncoder::Create(const PlaneEncoderConfig& config,
                                                     std::int32_t& error) {
    error = 0;
    if (!PlaneLinesFit(config)) {
        error = kErrEncoderLineTooLarge;
        return nullptr;
    }
    // The curve id is checked before any buffer is allocated.
    if (IsFinishingFluidBlock(config.block) && !ValidFluidCurveId(config.finishingFluid)) {
        error = kErrInkCurveRow;
        return nullptr;
    }

    std::unique_ptr<YMPlaneEncoder> encoder;
    // LineOutput and the fluid vectors may throw bad_alloc while constructing; it becomes an error
    // code instead of propagating.
    try {
        encoder.reset(new YMPlaneEncoder(config));
    } catch (const std::bad_alloc&) {
        error = kErrEncoderAlloc;
        return nullptr;
    }
    // Any non-zero code from the curve load drops the encoder just built.
    error = LoadInkCurve(config.white.whiteUsed != 0, config.finishingFluid, encoder->curve_);
    if (error != 0) return nullptr;
    return encoder;
}

YMPlaneEncoder::YMPlaneEncoder(const PlaneEncoderConfig& config)
    : config_(config),
      fluid_(IsFinishingFluidBlock(config.block)),
      output_(config.stream, config.compression, config.compressionLimit, config.halftoneType,
              static_cast<std::size_t>(config.lineBytes)),
      dotSizeFilter_(config.dotSizeMask) {
    // Only the fluid block needs the per-pixel amounts and the two screened planes of lineBytes
    // each.
    if (fluid_) {
        fluidLevel_ = FluidLevel(config.white.whiteUsed != 0, config.finishingFluid);
        fluidWhiteWeight_ = FluidWhiteWeight(config.block.passVariant);
        fluidAmount_.resize(static_cast<std::size_t>(config.lineWidth));
        fluidOutA_.resize(static_cast<std::size_t>(config.lineBytes));
        fluidOutB_.resize(static_cast<std::size_t>(config.lineBytes));
    }
}

// With halftone 5 white planes are half length, so the zero line's size follows the plane type.
std::int32_t YMPlaneEncoder::WriteZeroLine(std::int32_t planeType) {
    return output_.WriteZeroLine(planeType,
                                 PlaneBytes(planeType, config_.lineBytes, config_.halftoneType));
}

std::int32_t YMPlaneEncoder::EncodeLine(const LineRecord& line, std::int32_t altFlag) {
    // A blank line sends nothing and counts no dots, but still advances the line number so later
    // LF numbers stay in step.
    if (line.blank != 0) {
        ++lineNumber_;
        return 0;
    }
    if (!FitsEncoder(line, config_.lineBytes)) return kErrEncoderLineTooLarge;

    const auto fullBytes = static_cast<std::size_t>(line.samples);
    bool lineFed = false;
    std::int32_t result = 0;
    // result == 0 in the condition stops at the first failing plane.
    for (std::int32_t i = 0; i < line.planes && result == 0; ++i) {
        const std::int32_t planeType = PlaneTypeOfChannel(config_.block, i, line.channels, line.planes);
        if (planeType == kNoPlane) continue;
        std::uint8_t* plane = line.lines8[i];
        if (MaskableChannel(i)) {
            // A masked-out channel is zeroed in place over the full samples, so CountDots later
            // finds it empty.
            if (config_.planeMask != 0 && !PlaneMaskKeeps(config_.planeMask, i)) {
                std::memset(plane, 0, fullBytes);
                continue;
            }
            // The filter rewrites the record's buffer in place, so the dots counted match those
            // sent.
            if (config_.dotSizeMask != 0) dotSizeFilter_.Apply({plane, fullBytes});
        }
        // Halftone 5 white channels send half the samples, though masking above touched them all.
        const auto bytes = static_cast<std::size_t>(
            ChannelBytes(i, line.channels, line.samples, config_.halftoneType));
        const std::span<const std::uint8_t> data(plane, bytes);
        const BlankTrim trim = TrimBlank(data, DotsPerByte(planeType, config_.halftoneType) == 4);
        // A fully blank plane is skipped but its dots are still counted below.
        if (trim.Blank(static_cast<std::int32_t>(bytes))) continue;
        result = output_.SendPlaneLine(lineFed, lineNumber_, data, planeType, trim, altFlag);
    }
    // Dots are counted and the line number advanced even when a send failed.
    CountDots(line);
    ++lineNumber_;
    return result;
}

// Index i runs one past the last plane line: with a white mode, the white
// plane is counted a second time there, as the block prints it twice.
void YMPlaneEncoder::CountDots(const LineRecord& line) {
    const YMBlockDesc& block = config_.block;
    const std::int32_t split = line.channels;
    const std::int32_t ht = config_.halftoneType;
    const std::span<std::uint8_t* const> planes(line.lines8, static_cast<std::size_t>(line.planes));
    const auto fullBytes = static_cast<std::size_t>(line.samples);

    // Example: 4 colour channels, whiteCodeA 6, whiteMode set and no whiteCodeB: i 0-3 count
    // colour, i 4 and i 5 both count channel 4. Without whiteMode, i past split counts nothing.
    for (std::int32_t i = 0; i <= line.planes; ++i) {
        std::int32_t channel = -1;
        if (i < split) {
            if (block.colorPresent != 0) channel = i;
        } else if (i == split) {
            if (block.whiteCodeA >= 0) channel = split + block.whiteCodeA - kWhitePlaneType;
        } else if (i == split + 1 && block.whiteMode != 0) {
            const std::int32_t code = block.whiteCodeB >= 0 ? block.whiteCodeB : block.whiteCodeA;
            if (code >= 0) channel = split + code - kWhitePlaneType;
        }
        // Skips slots the block has no plane for and channels the record lacks.
        if (channel < 0 || channel >= line.planes) continue;

        // Chosen by index, not channel: with halftone 5 every white count is 1-bit.
        const bool twoBit = ht == 3 || ht == 4 || (ht == 5 && i < split);
        // All white counts share one group, so a doubled white plane adds to it twice.
        const std::int32_t group = i < split ? i : kWhiteDotGroup;
        AddDots(dotCounts_, group,
                CountLine({planes[static_cast<std::size_t>(channel)], fullBytes}, twoBit));
    }
}

std::int32_t YMPlaneEncoder::EncodeFluidLine(const LineRecord& wideLine, std::int32_t altFlag) {
    // Only the fluid block's encoder has the fluid buffers.
    if (!fluid_) return kErrEncoderMissing;
    if (wideLine.blank != 0) {
        ++lineNumber_;
        return 0;
    }
    // samples may not exceed the line width fluidAmount_ was sized for.
    if (wideLine.lines16 == nullptr || wideLine.planes < 1 || wideLine.samples < 0 ||
        static_cast<std::size_t>(wideLine.samples) > fluidAmount_.size()) {
        return kErrEncoderLineTooLarge;
    }

    const std::span<std::uint16_t> amounts(fluidAmount_.data(),
                                           static_cast<std::size_t>(wideLine.samples));
    FluidAmounts(wideLine, config_.white.whiteUsed != 0, fluidWhiteWeight_, curve_, fluidLevel_,
                 amounts);
    ScreenFluid(amounts, lineNumber_, fluidOutA_, fluidOutB_);

    const bool twoBit = DotsPerByte(kFluidPlaneA, config_.halftoneType) == 4;
    const auto bytes = static_cast<std::int32_t>(fluidOutA_.size());
    const BlankTrim trimA = TrimBlank(fluidOutA_, twoBit);
    const BlankTrim trimB = TrimBlank(fluidOutB_, twoBit);
    // Both fluid planes share one lineFed, so one LF precedes them; plane B is skipped if sending
    // A failed.
    bool lineFed = false;
    std::int32_t result = 0;
    if (!trimA.Blank(bytes)) {
        result = output_.SendPlaneLine(lineFed, lineNumber_, fluidOutA_, kFluidPlaneA, trimA, altFlag);
    }
    if (result == 0 && !trimB.Blank(bytes)) {
        result = output_.SendPlaneLine(lineFed, lineNumber_, fluidOutB_, kFluidPlaneB, trimB, altFlag);
    }
    CountFluidDots();
    ++lineNumber_;
    return result;
}

void YMPlaneEncoder::CountFluidDots() {
    const bool twoBit = IsTwoBitHalftone(config_.halftoneType);
    // Both screened planes are counted in full, whether or not they were sent.
    AddDots(dotCounts_, kFluidDotGroupA, CountLine(fluidOutA_, twoBit));
    AddDots(dotCounts_, kFluidDotGroupB, CountLine(fluidOutB_, twoBit));
}

}  // namespace rasterprep
