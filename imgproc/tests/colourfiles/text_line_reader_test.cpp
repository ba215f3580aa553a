/*
 * Tests TextLineReader, which hands a stdio file out in pieces of at most room characters. A CR LF
 * pair comes out as LF, while a lone CR and a final line without a newline come out as they are. A
 * line longer than room continues as the next piece. ReadAll collects pieces until Next returns
 * false.
 */
#include "colourfiles/text_line_reader.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace rasterprep::colourfile {
namespace {

// Writes the content to a temporary file and rewinds it, so the reader starts at the first byte.
std::vector<std::string> ReadAll(const std::string& content, std::size_t room) {
    std::FILE* file = std::tmpfile();
    std::fwrite(content.data(), 1, content.size(), file);
    std::rewind(file);
    TextLineReader reader(file, room);
    std::vector<std::string> pieces;
    std::string line;
    while (reader.Next(line)) pieces.push_back(line);
    // After the final false, Next must leave the line empty, not holding the last piece.
    EXPECT_TRUE(line.empty());
    std::fclose(file);
    return pieces;
}

using Pieces = std::vector<std::string>;

TEST(TextLineReader, CrLfReadsAsLfAndALoneCrStays) {
    EXPECT_EQ(ReadAll("a\r\nb\nc\rd\r\n", 31), (Pieces{"a\n", "b\n", "c\rd\n"}));
    EXPECT_EQ(ReadAll("end\r", 31), (Pieces{"end\r"}));
    EXPECT_EQ(ReadAll("no newline", 31), (Pieces{"no newline"}));
    EXPECT_EQ(ReadAll("", 31), Pieces{});
    EXPECT_EQ(ReadAll("\n\n", 31), (Pieces{"\n", "\n"}));
}

TEST(TextLineReader, ALongerLineContinuesAsTheNextPiece) {
    const std::string thirty(30, 'x');
    // 30 characters and the LF fill the room exactly, with CR LF or LF.
    EXPECT_EQ(ReadAll(thirty + "\r\nz\n", 31), (Pieces{thirty + "\n", "z\n"}));
    EXPECT_EQ(ReadAll(thirty + "\nz\n", 31), (Pieces{thirty + "\n", "z\n"}));
    // 31 characters leave the LF for a piece of its own.
    EXPECT_EQ(ReadAll(thirty + "y\r\n", 31), (Pieces{thirty + "y", "\n"}));
    // With room 3, "abcdefg\n" splits every three characters: "abc", "def", "g\n".
    EXPECT_EQ(ReadAll("abcdefg\n", 3), (Pieces{"abc", "def", "g\n"}));
}

}  // namespace
}  // namespace rasterprep::colourfile
