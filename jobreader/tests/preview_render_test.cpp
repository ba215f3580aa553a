// MakePreview through the production converters, on builder-made files.
#include <gtest/gtest.h>

#include "parse_helpers.h"

namespace ympreader::testing {
namespace {

TEST(PreviewRender, ColourOnlyCyanRectangle) {
    JobBuilder b = MinimalJob(600, 600, 0x10);
    b.GraphicsStart({.colour = 1, .dotModes = 1}).Compress(0);
    // Ten raster bytes across, eight lines down: entries 0-9 of row 0 full.
    for (std::uint16_t l = 0; l < 8; ++l) b.LineFeed(l).Raster(0x59, 0, Bytes(10, 0xFF));
    b.GraphicsEnd().End();
    const Parsed p = ParseJob(b.Take());
    ASSERT_EQ(p.code, 0) << p.detail;
    const int total = static_cast<int>(p.file->Layers().size()) - 1;
    ASSERT_EQ(p.file->MakePreview(total, 1, false, false, 0x336699), 1);
    const auto image = p.file->PreviewImage();
    const std::size_t width = static_cast<std::size_t>(p.file->PlaneSets().back().width);
    ASSERT_EQ(image.size() % 3, 0u);
    for (std::size_t px = 0; px < image.size() / 3; ++px) {
        const bool cyan = px < width && px % width < 10;
        const std::array<int, 3> expected = cyan ? std::array{255, 210, 75} : std::array{255, 255, 255};
        const std::array<int, 3> got = {image[3 * px], image[3 * px + 1], image[3 * px + 2]};
        ASSERT_EQ(got, expected) << px;
    }
}

// Every layer of the sample jobs renders; blank areas show the background.
TEST(PreviewRender, SampleJobsRenderEveryLayer) {
    for (const auto& [name, bytes] : SampleJobs()) {
        const Parsed p = ParseJob(bytes);
        if (p.code != 0 || p.file->PreviewImage().empty()) continue;
        const bool colourOnly = p.file->Settings().colourMode == 1;
        const std::uint32_t bg = 0x336699;
        const std::array<int, 3> ground = colourOnly ? std::array{255, 255, 255} : std::array{0x33, 0x66, 0x99};
        for (int layer = 0; layer < static_cast<int>(p.file->Layers().size()); ++layer) {
            ASSERT_EQ(p.file->MakePreview(layer, 0, true, true, bg), 1) << name << " " << layer;
            // The last row of a sample job is blank.
            const auto image = p.file->PreviewImage();
            const std::array<int, 3> last = {image[image.size() - 3], image[image.size() - 2],
                                             image[image.size() - 1]};
            EXPECT_EQ(last, ground) << name << " " << layer;
        }
    }
}

}  // namespace
}  // namespace ympreader::testing
