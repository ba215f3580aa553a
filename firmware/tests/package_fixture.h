// A scratch folder for package files, and the package checks of a builder
// recipe written to a file there.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "firmware/vfx.h"
#include "firmware_testing/vfx_build.h"
#include "platform_testing/temp_root.h"

namespace firmware::testing {

class PackageFixture : public ::testing::Test {
protected:
    std::string PathOf(const std::string& name) const { return (root_.path() / name).string(); }

    // Writes the package as `name` and returns its path.
    std::string Write(const VfxRecipe& recipe, const std::string& name = "package.vfx") const {
        const std::string path = PathOf(name);
        EXPECT_TRUE(WriteFile(path, BuildVfx(recipe)));
        return path;
    }

    // The failing step of the recipe's package, 0 on a pass.
    int StepOf(const VfxRecipe& recipe) {
        VfxPackage package;
        return static_cast<int>(package.Check(Write(recipe)).failedStep);
    }

private:
    qz::testing::TempRoot root_;
};

}  // namespace firmware::testing
