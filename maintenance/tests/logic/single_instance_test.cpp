// One copy per user: the first claim owns the mutex, later ones find it.
#include <gtest/gtest.h>

#include <string>

#include "maintenance/single_instance.h"
#include "platform_testing/temp_root.h"

namespace {

TEST(ClaimSingleInstance, FirstOwnsLaterOnesFindItUntilItIsGone) {
    qz::testing::TempRoot root;
    win::HANDLE first = nullptr;
    ASSERT_EQ(maintenance::ClaimSingleInstance(&first), maintenance::InstanceClaim::First);
    ASSERT_NE(first, nullptr);

    win::HANDLE second = reinterpret_cast<win::HANDLE>(1);
    EXPECT_EQ(maintenance::ClaimSingleInstance(&second), maintenance::InstanceClaim::AlreadyRunning);
    EXPECT_EQ(second, nullptr);
    // The refused claim left no handle behind: once the first goes, a new
    // copy is the first again.
    win::ReleaseMutex(first);
    win::CloseHandle(first);
    win::HANDLE third = nullptr;
    EXPECT_EQ(maintenance::ClaimSingleInstance(&third), maintenance::InstanceClaim::First);
    win::CloseHandle(third);
}

TEST(ClaimSingleInstance, NoHandleFromTheSystemFails) {
    qz::testing::TempRoot root;
    const std::u16string tooLong(win::MAX_OBJECT_NAME + 1, u'x');
    win::HANDLE h = nullptr;
    EXPECT_EQ(maintenance::ClaimSingleInstance(&h, tooLong.c_str()), maintenance::InstanceClaim::Failed);
    EXPECT_EQ(h, nullptr);
}

}  // namespace
