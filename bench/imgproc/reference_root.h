// A machine root for the image benchmarks: made once per program, with the
// reference data set in its driver directory.
#pragma once

#include <filesystem>
#include <string>

#include "envhelpers/envhelpers.h"
#include "platform_testing/temp_root.h"
#include "refdata/refdata.h"

namespace rasterprep::bench {

// The driver directory of the root, with its trailing separator.
inline const std::string& ReferenceDriverDirectory() {
    static qz::testing::TempRoot root;
    static const std::string directory = [] {
        const std::string dir = envhelpers::GetDriverDirA();
        std::filesystem::create_directories(dir);
        qzdata::InstallFiles(dir, qzdata::BuildReferenceSet());
        return dir;
    }();
    return directory;
}

}  // namespace rasterprep::bench
