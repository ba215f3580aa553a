// File attributes: read-only and normal as write permission.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/fileops.h"
#include "platform/text.h"
#include "platform_testing/temp_root.h"

namespace {

namespace fs = std::filesystem;

TEST(SetFileAttributesW, ReadOnlyAndNormalToggleWritePermission) {
    qz::testing::TempRoot root;
    const fs::path file = root.path() / "file.dll";
    std::ofstream(file) << "x";
    // Group write is set too, so the checks below show that only write bits change while owner and
    // group read stay.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::group_write);
    const std::u16string path = qz::Utf8ToUtf16(file.native());

    // READONLY clears every write bit, owner and group alike.
    ASSERT_TRUE(win::SetFileAttributesW(path.c_str(), win::FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::group_read);
    // NORMAL gives back owner write only; the group write set above does not return.
    ASSERT_TRUE(win::SetFileAttributesW(path.c_str(), win::FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(fs::status(file).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    const std::u16string missing = qz::Utf8ToUtf16((root.path() / "none").native());
    // Cleared first, so the error read below can only come from the failing call.
    win::SetLastError(0);
    EXPECT_FALSE(win::SetFileAttributesW(missing.c_str(), win::FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);
    // An empty path fails as an invalid parameter rather than as not found.
    EXPECT_FALSE(win::SetFileAttributesW(u"", win::FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
}

}  // namespace
