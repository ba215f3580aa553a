// The colour list reader on small files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "colour_list.h"

namespace advdlg {
namespace {

struct Expected {
    std::uint32_t colour;
    std::string text;
};

void ExpectEntries(std::string_view file, const std::vector<Expected>& expected) {
    SCOPED_TRACE(std::string(file.substr(0, 40)));
    const std::vector<ColourEntry> entries = ParseColourList(file);
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(entries[i].colour, expected[i].colour) << "entry " << i;
        EXPECT_EQ(std::string(entries[i].text), expected[i].text) << "entry " << i;
    }
}

TEST(ColourListTest, EntriesFromLines) {
    // The last line has no line feed, so its name is empty.
    ExpectEntries("3\n255,0,0,Red\n0,128,255,Sky\n1,2,3,Last",
                  {{0x000000FF, "Red (255,0,0)"}, {0x00FF8000, "Sky (0,128,255)"}, {0x00030201, " (1,2,3)"}});
    // A line the file lacks.
    ExpectEntries("2\n10,20,30,A\n", {{0x001E140A, "A (10,20,30)"}, {0, " (0,0,0)"}});
    // Values modulo 256; the text shows them as read.
    ExpectEntries("1\n300,-1,0,X\n", {{0x0000FF2C, "X (300,-1,0)"}});
    // A name ends at a comma; further fields are ignored.
    ExpectEntries("1\n1,2,3,Name,more,fields\n", {{0x00030201, "Name (1,2,3)"}});
    // No digits read as 0; a separator in the first column does not count.
    ExpectEntries("1\n,5,6,7,N\n", {{0x00070600, "N (0,6,7)"}});
    // CR LF reads as LF.
    ExpectEntries("2\r\n1,2,3,A\r\n4,5,6,B\r\n", {{0x00030201, "A (1,2,3)"}, {0x00060504, "B (4,5,6)"}});
}

TEST(ColourListTest, LongLinesAndNames) {
    // A 40-character name leaves a text of 31 characters.
    const std::string name(40, 'n');
    const auto entries = ParseColourList("1\n1,2,3," + name + "\n");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(std::string(entries[0].text), std::string(31, 'n'));

    // The first 99 characters of a long line count: its name has no end
    // there, and the rest of the line is skipped, not read as the next entry.
    ExpectEntries("2\n1,2,3," + std::string(150, 'x') + "\n0,0,255,Blue\n",
                  {{0x00030201, " (1,2,3)"}, {0x00FF0000, "Blue (0,0,255)"}});
}

TEST(ColourListTest, NoList) {
    for (const char* file : {"0\n1,2,3,A\n", "-2\n1,2,3,A\n", "", "x\n1,2,3,A\n", "65536\n"}) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(ParseColourList(file).empty());
    }
    EXPECT_TRUE(ReadColourList(std::filesystem::temp_directory_path() / "advdlg-no-such-list.ymt").empty());
}

TEST(ColourListTest, ReadsAFileAndConvertsItsText) {
    const auto path = std::filesystem::temp_directory_path() / ("advdlg-list-" + std::to_string(::getpid()) + ".ymt");
    std::ofstream(path, std::ios::binary) << "1\n0,0,0,Gr\xFCn\n";
    const auto entries = ReadColourList(path);
    std::filesystem::remove(path);
    ASSERT_EQ(entries.size(), 1u);
    // Windows-1252 0xFC is u-umlaut.
    EXPECT_EQ(EntryText(entries[0]), u"Gr\u00FCn (0,0,0)");
}

}  // namespace
}  // namespace advdlg
