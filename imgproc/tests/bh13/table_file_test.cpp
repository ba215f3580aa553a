#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "bh13_kit.h"
#include "dataformats/dataformats.h"
#include "halftone/ym_halftone.h"
#include "kit/test_machine.h"

namespace rasterprep::bh13_test {
namespace {

void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}
void WriteBytes(const std::filesystem::path& path, const qzdata::Bytes& bytes) {
    WriteText(path, std::string(bytes.begin(), bytes.end()));
}

const std::string kBuiltInText =
    "0,0,0,1023,1023,1023,0,388\n0,0,0,1023,1023,1023,0,388\n0,0,0,1023,1023,1023,0,388\n"
    "0,0,0,1023,1023,1023,0,388\n0,0,0,1023,1023,1023,0,388\n0,0,0,1023,1023,1023,0,388\n"
    "0,0,0,1023,1023,1023,0,388\n128,80,3,5\n";

struct TableFileTest : ::testing::Test {
    kit::TestMachine machine;

    BH13Params Read(const std::string& text) {
        const std::filesystem::path path = machine.Scratch("t.ymbh");
        WriteText(path, text);
        BH13Params params;
        EXPECT_TRUE(ReadBH13TableFile(path.string(), params));
        return params;
    }
};

bool SameSlot(const BH13SlotParams& a, const BH13SlotParams& b) {
    return a.thresholdLarge == b.thresholdLarge && a.thresholdMedium == b.thresholdMedium &&
           a.thresholdSmall == b.thresholdSmall && a.dotValueLarge == b.dotValueLarge &&
           a.dotValueMedium == b.dotValueMedium && a.dotValueSmall == b.dotValueSmall &&
           a.blankThreshold == b.blankThreshold && a.blankCut == b.blankCut;
}
bool SameParams(const BH13Params& a, const BH13Params& b) {
    for (std::size_t s = 0; s < kBH13Slots; ++s) {
        if (!SameSlot(a.slots[s], b.slots[s])) return false;
    }
    return a.thresholdBase == b.thresholdBase && a.noiseSplit == b.noiseSplit &&
           a.shiftHigh == b.shiftHigh && a.shiftLow == b.shiftLow;
}

TEST_F(TableFileTest, LinesGiveTheirValues) {
    EXPECT_TRUE(SameParams(Read(kBuiltInText), BuiltInBH13Params()));
    std::string crlf;
    for (const char c : kBuiltInText) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_TRUE(SameParams(Read(crlf), BuiltInBH13Params()));
    EXPECT_TRUE(SameParams(Read(kBuiltInText + "9,9,9,9,9,9,9,9\n1,2,3,4\n"), BuiltInBH13Params()))
        << "nothing after line 8 is read";
}

TEST_F(TableFileTest, OddLinesReadAsStated) {
    const std::string slot = "1,2,3,4,5,6,7,8\n";
    // A comment line counts: slot 2 stays zero, the rest move on.
    BH13Params p = Read(slot + slot + "# note\n" + slot + slot + slot + slot + "128,80,3,5\n");
    EXPECT_TRUE(SameSlot(p.slots[2], {}));
    EXPECT_TRUE(SameSlot(p.slots[3], {1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(SameSlot(p.slots[6], {1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(p.thresholdBase, 128);
    p = Read(slot + ":x\n" + slot + slot + slot + slot + slot + "128,80,3,5\n");
    EXPECT_TRUE(SameSlot(p.slots[1], {}));
    EXPECT_EQ(p.shiftLow, 5);
    // Seven lines: the shared values stay 0.
    p = Read(slot + slot + slot + slot + slot + slot + slot);
    EXPECT_TRUE(SameSlot(p.slots[6], {1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(p.thresholdBase, 0);
    EXPECT_EQ(p.noiseSplit, 0);
    // Missing numbers are 0, and what follows the numbers is ignored.
    p = Read("5,6\n 7, -8;9\n1,2,3,4,5,6,7,8,9,10 tail\n");
    EXPECT_TRUE(SameSlot(p.slots[0], {5, 6, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(SameSlot(p.slots[1], {7, -8, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(SameSlot(p.slots[2], {1, 2, 3, 4, 5, 6, 7, 8}));
    // Values keep their low 16 bits, shifts their low 8.
    p = Read("70000,-70000\n\n\n\n\n\n\n1,2,259,-1\n");
    EXPECT_EQ(p.slots[0].thresholdLarge, 4464);
    EXPECT_EQ(p.slots[0].thresholdMedium, -4464);
    EXPECT_EQ(p.shiftHigh, 3);
    EXPECT_EQ(p.shiftLow, 255);
}

TEST_F(TableFileTest, LongLinesContinueAsTheNextLine) {
    // 259 characters per read: a 300-character first line is lines 1 and 2.
    std::string longLine = "1,2,3,4,5,6,7,8";
    longLine += std::string(259 - longLine.size(), ' ') + "9,9,9,9,9,9,9,9";
    longLine += std::string(300 - longLine.size(), ' ') + "\n";
    const BH13Params p = Read(longLine + "11,12\n");
    EXPECT_TRUE(SameSlot(p.slots[0], {1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(SameSlot(p.slots[1], {9, 9, 9, 9, 9, 9, 9, 9}));
    EXPECT_TRUE(SameSlot(p.slots[2], {11, 12, 0, 0, 0, 0, 0, 0}));
}

TEST_F(TableFileTest, FileBuiltInSetGivesTheBuiltInDots) {
    const std::filesystem::path path = machine.Scratch("builtin.ymbh");
    WriteText(path, kBuiltInText);
    const std::string pathText = path.string();
    const StatePtr fromFile(CreateBH13v2State(1, pathText.c_str(), 0, 64, 4));
    const StatePtr builtIn(CreateBH13v2State(0, nullptr, 0, 64, 4));
    ASSERT_TRUE(fromFile);
    ASSERT_TRUE(builtIn);
    Lines a(4, 64, 8);
    Lines b(4, 64, 8);
    for (std::uint32_t line = 0; line < 8; ++line) {
        for (int c = 0; c < 4; ++c) {
            a.Set(c, Noise(64, line * 4 + static_cast<std::uint32_t>(c)));
            b.Set(c, Noise(64, line * 4 + static_cast<std::uint32_t>(c)));
        }
        RunLine(fromFile.get(), Dots::Two, a, 64, 0, 3);
        RunLine(builtIn.get(), Dots::Two, b, 64, 0, 3);
        for (int c = 0; c < 4; ++c) EXPECT_EQ(a.Out(c), b.Out(c)) << line;
    }
}

TEST_F(TableFileTest, OneBitTableFromFileNeedsAReadablePath) {
    EXPECT_EQ(CreateBH13v2State(1, machine.Scratch("none.ymbh").string().c_str(), 0, 8, 4), nullptr);
    EXPECT_EQ(CreateBH13v2State(1, nullptr, 0, 8, 4), nullptr);
    // A path with no terminator within its 260-byte field.
    WriteText(machine.Scratch("x.ymbh"), kBuiltInText);
    const std::string unterminated(300, 'a');
    EXPECT_EQ(CreateBH13v2State(1, unterminated.c_str(), 0, 8, 4), nullptr);
}

qzdata::BH13TableValues Table(std::int32_t colourLarge) {
    qzdata::BH13TableValues values;
    for (std::size_t s = 0; s < 6; ++s) values.slots[s] = {colourLarge, 341, 0, 1023, 682, 341, 0, 388};
    values.slots[6] = {0, 0, 0, 1023, 1023, 1023, 0, 388};
    values.shared = {128, 80, 3, 5};
    return values;
}

TEST_F(TableFileTest, FourLevelTableIsChosenByTheWhiteBlock) {
    WriteBytes(machine.driverDir() / "QZK8n_HR_CO.ymbh", qzdata::BH13TableFileBytes(Table(682)));
    WriteBytes(machine.driverDir() / "QZK8n_HR_WCMYK.ymbh", qzdata::BH13TableFileBytes(Table(640)));
    // The one-bit table fields are ignored.
    const StatePtr colourOnly(CreateBH13v4State(1, "/nowhere.ymbh", 0, 0, 16, 4));
    const StatePtr withWhite(CreateBH13v4State(0, nullptr, 0, 1, 16, 4));
    ASSERT_TRUE(colourOnly);
    ASSERT_TRUE(withWhite);
    EXPECT_EQ(colourOnly->data.slots[5].params.thresholdLarge, 682);
    EXPECT_EQ(withWhite->data.slots[5].params.thresholdLarge, 640);
    EXPECT_EQ(withWhite->data.slots[6].params.dotValueSmall, 1023);
    EXPECT_EQ(withWhite->data.shiftLow, 5);

    std::filesystem::remove(machine.driverDir() / "QZK8n_HR_WCMYK.ymbh");
    EXPECT_EQ(CreateBH13v4State(0, nullptr, 0, 1, 16, 4), nullptr);
    EXPECT_NE(StatePtr(CreateBH13v4State(0, nullptr, 0, 0, 16, 4)), nullptr);
}

YMHalftone* OpenEngine(HalftoneType type, int tableFromFile, const char* path, int* error) {
    return OpenYMHalftone(type, RESOLUTION{0, 0}, 0, 32, 5, 4, tableFromFile, path, 0, nullptr, error);
}

TEST_F(TableFileTest, EnginesOfTheThreeTypesOpenOrFailWithTheirCode) {
    int error = 0;
    // Types 3 and 5 without their table: -141.
    for (const HalftoneType type : {From_BH13v4, BH13Switch}) {
        YMHalftone* engine = OpenEngine(type, 0, nullptr, &error);
        EXPECT_FALSE(IsUsableHalftone(engine));
        EXPECT_EQ(error, -141);
    }
    YMHalftone* engine = OpenEngine(From_BH13v2, 1, "/missing.ymbh", &error);
    EXPECT_FALSE(IsUsableHalftone(engine));
    EXPECT_EQ(error, -141);

    WriteBytes(machine.driverDir() / "QZK8n_HR_CO.ymbh", qzdata::BH13TableFileBytes(Table(682)));
    for (const HalftoneType type : {From_BH13v2, From_BH13v4, BH13Switch}) {
        error = 1;
        engine = OpenEngine(type, 0, nullptr, &error);
        ASSERT_TRUE(IsUsableHalftone(engine)) << type;
        EXPECT_EQ(error, 0);
        EXPECT_EQ(CloseYMHalftone(engine), 0);
    }
}

}  // namespace
}  // namespace rasterprep::bh13_test
