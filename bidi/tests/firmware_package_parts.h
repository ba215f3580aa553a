// A synthetic firmware package checked as the updater checks it, and its six
// parts as the updater sends them: in component order, each with the
// package's main version.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bidi/qzbidi.h"
#include "firmware/vfx.h"
#include "firmware_testing/vfx_build.h"

namespace QzBidi::testing {

// Versions above the simulator's defaults; the head part's tag carries 2.05.0001.
inline firmware::testing::VfxRecipe FourMebibytePackage() {
    firmware::testing::VfxRecipe recipe;
    recipe.versions = {0x01030000, 0x01010007, 0x01010000, 0x01010000, 0x02050001, 0x01010009};
    recipe.partSizes = {std::size_t{4} << 20, 2048, 1024, 1000, 2048, 1023};
    return recipe;
}

class PackageParts {
public:
    // Writes the package under the machine root (QZ_ROOT) and checks it.
    explicit PackageParts(const firmware::testing::VfxRecipe& recipe, const std::string& name = "package.vfx") {
        const char* root = std::getenv("QZ_ROOT");
        path_ = (std::filesystem::path(root != nullptr ? root : ".") / name).string();
        EXPECT_TRUE(firmware::testing::WriteFile(path_, firmware::testing::BuildVfx(recipe)));
        EXPECT_TRUE(package_.CheckVfxFile(path_));
        for (const firmware::FirmwareComponent& c : firmware::kFirmwareComponents) {
            const auto bytes =
                package_.PackageBytes(package_.ReadVfxWord(c.offsetWord), package_.ReadVfxWord(c.sizeWord));
            EXPECT_TRUE(bytes.has_value()) << c.name;
            if (!bytes) continue;
            ranges_.push_back(*bytes);
            parts_.push_back({c.partId, 0, static_cast<std::int32_t>(package_.GetPackageMainVersion()),
                              static_cast<std::uint32_t>(bytes->size()), bytes->data()});
        }
    }

    const std::vector<qzbidi_firmware_part_tag>& Parts() const { return parts_; }
    const std::vector<std::span<const std::uint8_t>>& Ranges() const { return ranges_; }
    const firmware::VfxPackage& Package() const { return package_; }

private:
    std::string path_;
    firmware::VfxPackage package_;
    std::vector<qzbidi_firmware_part_tag> parts_;
    std::vector<std::span<const std::uint8_t>> ranges_;
};

}  // namespace QzBidi::testing
