/*
 * Sets up the encoder fixture. The constructor writes the standard ink curves and binds the job
 * stream to the capture host as stream kBlockStream, so Records can parse whatever an encoder
 * sends. Config builds a plain configuration, Make and CreateCode wrap YMPlaneEncoder::Create, and
 * Lines and WideLines give zeroed inputs.
 */
#include "encoder_harness.h"

#include "ink_curve_files.h"

namespace rasterprep::testing {

EncoderHarness::EncoderHarness() {
    WriteStandardInkCurves(machine.driverDir());
    stream.user = host.user();
    stream.callback = host.callback();
    stream.number = kBlockStream;
    stream.firstLinePending = 1;
}

PlaneEncoderConfig EncoderHarness::Config(const YMBlockDesc& block, std::int32_t halftoneType,
                                          std::int32_t lineBytes) {
    PlaneEncoderConfig c;
    c.stream = &stream;
    c.block = block;
    c.compression = 0;
    c.compressionLimit = 99;
    c.finishingFluid = 0;
    c.halftoneType = halftoneType;
    c.lineBytes = lineBytes;
    // Four pixels per byte, so 50 bytes give 200 pixels; callers may set lineWidth again
    // afterwards.
    c.lineWidth = lineBytes * 4;
    return c;
}

std::unique_ptr<PlaneEncoder> EncoderHarness::Make(const PlaneEncoderConfig& config) {
    // Starts non-zero, so the check passes only when Create reports 0.
    std::int32_t error = 1;
    auto encoder = YMPlaneEncoder::Create(config, error);
    EXPECT_EQ(error, 0);
    EXPECT_NE(encoder, nullptr);
    return encoder;
}

std::int32_t EncoderHarness::CreateCode(const PlaneEncoderConfig& config) {
    std::int32_t error = 1;
    const auto encoder = YMPlaneEncoder::Create(config, error);
    // A null encoder must come with a non-zero code, and a made one with 0.
    EXPECT_EQ(encoder == nullptr, error != 0);
    return error;
}

std::unique_ptr<LineSet> EncoderHarness::Lines(std::int32_t planes, std::int32_t channels,
                                               std::int32_t bytes, std::int32_t lines) {
    return std::make_unique<LineSet>(LineSetShape{lines, bytes, planes, channels, false});
}

std::unique_ptr<LineSet> EncoderHarness::WideLines(std::int32_t planes, std::int32_t channels,
                                                   std::int32_t pixels, std::int32_t lines) {
    // Same shape as Lines, but the width is given in pixels and the last flag is set.
    return std::make_unique<LineSet>(LineSetShape{lines, pixels, planes, channels, true});
}

}  // namespace rasterprep::testing
