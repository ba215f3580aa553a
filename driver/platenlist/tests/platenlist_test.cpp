#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "envhelpers/envhelpers.h"
#include "platenlist/platenlist.h"
#include "platform/root.h"
#include "platform_testing/temp_root.h"

namespace {

class PlatenListTest : public ::testing::Test {
protected:
    // Writes the list file into the driver directory; nullopt removes it.
    void WriteList(const std::optional<std::string>& text) {
        const auto path = qz::OsPath(envhelpers::GetDriverDirW() + kPlatenListFileName);
        std::filesystem::create_directories(path.parent_path());
        std::filesystem::remove(path);
        if (!text) return;
        std::ofstream(path, std::ios::binary) << *text;
    }

    // Reads the list; on failure also checks that nothing is left behind.
    std::int32_t Read() {
        entries_.assign(2, PlatenEntry{});
        ids_.assign(2, 99);
        count_ = 77;
        const std::int32_t rc = ReadPlatenList(entries_, ids_, count_);
        if (rc != 0) {
            EXPECT_TRUE(entries_.empty());
            EXPECT_TRUE(ids_.empty());
            EXPECT_EQ(count_, 0);
        }
        return rc;
    }

    qz::testing::TempRoot root_;
    std::vector<PlatenEntry> entries_;
    std::vector<std::int32_t> ids_;
    std::int32_t count_ = 0;
};

const std::string kThree =
    "QZK-8n platens\nNum:3\n200,16x21,9600,12600,-600,-591\n201,16x18,9600,10800,-600,-600\n"
    "202,14x16,8400,9600,0,0\n203,ignored,1,1,1,1\n";

TEST_F(PlatenListTest, ThreeEntriesInFileOrder) {
    const std::vector<std::string> variants = {
        kThree,
        "x\r\nNum:3\r\n200,16x21,9600,12600,-600,-591\r\n201,16x18,9600,10800,-600,-600\r\n"
        "202,14x16,8400,9600,0,0\r\n",
        "x\n\n  Num:3\n\n200,16x21,9600,12600,-600,-591\n\n\t\n201,16x18,9600,10800,-600,-600\n \n"
        "202,14x16,8400,9600,0,0\nthe rest is not read",
    };
    for (const std::string& text : variants) {
        SCOPED_TRACE(text);
        WriteList(text);
        ASSERT_EQ(Read(), 0);
        EXPECT_EQ(count_, 3);
        ASSERT_EQ(entries_.size(), 3u);
        EXPECT_EQ(ids_, (std::vector<std::int32_t>{200, 201, 202}));
        EXPECT_STREQ(entries_[0].name, "16x21");
        EXPECT_EQ(entries_[0].width, 9600);
        EXPECT_EQ(entries_[0].height, 12600);
        EXPECT_EQ(entries_[0].xOffset, -600);
        EXPECT_EQ(entries_[0].yOffset, -591);
        EXPECT_STREQ(entries_[1].name, "16x18");
        EXPECT_STREQ(entries_[2].name, "14x16");
        EXPECT_EQ(entries_[2].xOffset, 0);
    }
}

TEST_F(PlatenListTest, SignedCountAndNumbers) {
    std::string text = "head\nNum: +5\n";
    for (int i = 0; i < 5; ++i) text += std::to_string(300 + i) + ",p" + std::to_string(i) + ", 10,+20,-3x,\n";
    WriteList(text);
    ASSERT_EQ(Read(), 0);
    EXPECT_EQ(count_, 5);
    EXPECT_EQ(ids_.back(), 304);
    EXPECT_EQ(entries_[4].width, 10);
    EXPECT_EQ(entries_[4].height, 20);
    EXPECT_EQ(entries_[4].xOffset, -3);
    EXPECT_EQ(entries_[4].yOffset, 0);  // an empty field reads as 0
}

TEST_F(PlatenListTest, NameLength) {
    const std::string name31(31, 'n');
    WriteList("h\nNum:1\n200," + name31 + ",1,2,3,4\n");
    ASSERT_EQ(Read(), 0);
    EXPECT_EQ(std::string(entries_[0].name), name31);
    for (std::size_t i = 31; i < 36; ++i) EXPECT_EQ(entries_[0].name[i], 0) << i;

    WriteList("h\nNum:1\n200," + std::string(32, 'n') + ",1,2,3,4\n");
    EXPECT_EQ(Read(), -5);
}

TEST_F(PlatenListTest, MalformedFiles) {
    const std::vector<std::optional<std::string>> files = {
        "h\nNum:2\n200,a,1,2,3,4\n201,b,1,2,3,4",        // last line without a line feed
        "h\nNum:1\n200,a,1,2,3,4,5\n",                  // six commas
        "h\nNum:1\n200,a,1,2,3\n",                      // four commas
        "h\nNum: 0\n",
        "h\nNum:1000\n",
        "h\nNum:-3\n200,a,1,2,3,4\n",
        "h\nNum:x\n200,a,1,2,3,4\n",
        "Num:1\n200,a,1,2,3,4\n",                       // "Num:" on line 1 only
        "h\nCount:1\n200,a,1,2,3,4\n",
        "h\nNum:1",                                     // count line without entries
        "h\nNum:3\n200,a,1,2,3,4\n201,b,1,2,3,4\n",     // fewer lines than the count
        "h\nNum:1\n200,a,3000000000,2,3,4\n",           // outside int32
        "h\nNum:1\n99999999999,a,1,2,3,4\n",
        "h\nNum:99999999999\n200,a,1,2,3,4\n",
        "",
        std::nullopt,
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.value_or("<no file>"));
        WriteList(file);
        EXPECT_EQ(Read(), -5);
    }
}

TEST_F(PlatenListTest, Int32Extremes) {
    WriteList("h\nNum:1\n-2147483648,a,2147483647,0,-2147483648,1\n");
    ASSERT_EQ(Read(), 0);
    EXPECT_EQ(ids_[0], INT32_MIN);
    EXPECT_EQ(entries_[0].width, INT32_MAX);
    EXPECT_EQ(entries_[0].xOffset, INT32_MIN);
}

}  // namespace
