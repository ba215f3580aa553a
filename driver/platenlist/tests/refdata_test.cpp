#include <gtest/gtest.h>

#include <fstream>

#include "envhelpers/envhelpers.h"
#include "platenlist/platenlist.h"
#include "platform/root.h"
#include "platform_testing/temp_root.h"
#include "refdata/refdata.h"

namespace {

TEST(PlatenListRefData, TheReferenceListReadsBack) {
    qz::testing::TempRoot root;
    const auto dir = qz::OsPath(envhelpers::GetDriverDirW());
    std::filesystem::create_directories(dir);
    bool found = false;
    for (const auto& file : qzdata::BuildReferenceSet()) {
        if (file.name != "QZK8n.ympi") continue;
        std::ofstream(dir / file.name, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
        found = true;
    }
    ASSERT_TRUE(found);
    std::vector<PlatenEntry> entries;
    std::vector<std::int32_t> ids;
    std::int32_t count = 0;
    ASSERT_EQ(ReadPlatenList(entries, ids, count), 0);
    ASSERT_EQ(count, 7);
    EXPECT_EQ(ids, (std::vector<std::int32_t>{200, 201, 202, 203, 204, 205, 206}));
    EXPECT_STREQ(entries[3].name, "14x16");
    EXPECT_EQ(entries[3].width, 8400);
    EXPECT_EQ(entries[3].height, 9600);
    EXPECT_EQ(entries[3].xOffset, 0);
    EXPECT_EQ(entries[3].yOffset, 0);
}

}  // namespace
