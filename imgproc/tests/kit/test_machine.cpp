/*
 * Prepares a per-test machine: the constructor creates the driver directory under the system
 * directory, Scratch hands out paths in a scratch folder of the temp root, and SetDword writes
 * registry values through the platform wrappers.
 */
#include "kit/test_machine.h"

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "platform/root.h"

namespace rasterprep::kit {

TestMachine::TestMachine() {
    driverDir_ = qz::OsPath(win::GetSystemDirectory() + u"\\spool\\drivers\\x64\\3");
    std::filesystem::create_directories(driverDir_);
}

std::filesystem::path TestMachine::Scratch(std::string_view name) const {
    std::filesystem::path dir = root() / "scratch";
    // The folder is created on every call, so callers need no setup order; the named file itself
    // is not created.
    std::filesystem::create_directories(dir);
    return dir / name;
}

void TestMachine::SetDword(std::u16string_view key, std::u16string_view name,
                           std::uint32_t value) const {
    win::HKEY handle = nullptr;
    // On failure ASSERT_EQ returns from this function, so no value is written and no handle is
    // closed.
    ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, key, 0, win::KEY_ALL_ACCESS, &handle),
              0u);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
    EXPECT_EQ(win::RegSetValueEx(handle, name, win::REG_DWORD, bytes, sizeof value), 0u);
    win::RegCloseKey(handle);
}

}  // namespace rasterprep::kit
