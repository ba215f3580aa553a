// A fresh machine root for one test: the driver directory exists, and the
// registry values the library reads can be set.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "platform_testing/temp_root.h"

namespace rasterprep::kit {

// The key of the tools' settings, under HKEY_LOCAL_MACHINE.
inline constexpr std::u16string_view kToolsKey = u"SOFTWARE\\Kestova\\QZK-8n Tools";

class TestMachine {
public:
    TestMachine();

    const std::filesystem::path& root() const { return root_.path(); }
    // The printer-driver directory, where the colour data files lie.
    const std::filesystem::path& driverDir() const { return driverDir_; }
    // A scratch folder inside the root for files a test names in a record.
    std::filesystem::path Scratch(std::string_view name) const;

    // A REG_DWORD value under HKEY_LOCAL_MACHINE\<key>.
    void SetDword(std::u16string_view key, std::u16string_view name, std::uint32_t value) const;
    // "SetupMode" of the tools' key.
    void SetSetupMode(std::uint32_t value) const { SetDword(kToolsKey, u"SetupMode", value); }

private:
    qz::testing::TempRoot root_;
    std::filesystem::path driverDir_;
};

}  // namespace rasterprep::kit
