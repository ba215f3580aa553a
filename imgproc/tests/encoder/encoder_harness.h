// A plane encoder on a real job stream whose bytes a capture host keeps, in
// a test machine whose driver directory holds the standard ink curves.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "encoder/ym_plane_encoder.h"
#include "job_bytes.h"
#include "kit/capture_host.h"
#include "kit/test_machine.h"
#include "lines/line_set.h"
#include "writer/job_stream.h"

namespace rasterprep::testing {

inline constexpr std::int32_t kBlockStream = 1;

// Colour only; colour and one white plane; white only; white with a white
// mode (printed twice); the finishing-fluid block.
inline constexpr YMBlockDesc kColourBlock{1, -1, -1, 0, 1, 0};
inline constexpr YMBlockDesc kColourWhiteBlock{1, 6, -1, 0, 1, 0};
inline constexpr YMBlockDesc kWhiteBlock{0, 6, -1, 0, 1, 0};
inline constexpr YMBlockDesc kWhiteModeBlock{0, 6, -1, 2, 1, 0};
inline constexpr YMBlockDesc kFluidBlock{0, -1, -1, 0, 1, 0};

class EncoderHarness : public ::testing::Test {
protected:
    EncoderHarness();

    // Block `block`, halftone type `halftoneType`, `lineBytes` per plane
    // line, compression off, limit 99, curve 0.
    PlaneEncoderConfig Config(const YMBlockDesc& block, std::int32_t halftoneType,
                              std::int32_t lineBytes);

    // An encoder that must be made.
    std::unique_ptr<PlaneEncoder> Make(const PlaneEncoderConfig& config);
    // The creation's code (0 when it was made).
    static std::int32_t CreateCode(const PlaneEncoderConfig& config);

    // One 8-bit record: `planes` plane lines of `bytes`, `channels` colour
    // channels, all zero.
    static std::unique_ptr<LineSet> Lines(std::int32_t planes, std::int32_t channels,
                                          std::int32_t bytes, std::int32_t lines = 1);
    static std::unique_ptr<LineSet> WideLines(std::int32_t planes, std::int32_t channels,
                                              std::int32_t pixels, std::int32_t lines = 1);

    std::vector<JobRecord> Records() const { return ParseRecords(host.held(kBlockStream)); }

    kit::TestMachine machine;
    kit::CaptureHost host;
    YMJobStream stream;
};

// The encoder behind the seam.
inline const YMPlaneEncoder& Ym(const std::unique_ptr<PlaneEncoder>& e) {
    return static_cast<const YMPlaneEncoder&>(*e);
}

// Counter k of group g.
inline std::int32_t Dots(const std::unique_ptr<PlaneEncoder>& e, int group, int size) {
    return e->DotCounts()[static_cast<std::size_t>(group * 3 + size)];
}

}  // namespace rasterprep::testing
