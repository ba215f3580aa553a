// Sending against the simulator: the status query, then every flagged part
// in one request, each a byte-exact range of the package; a busy printer or
// a part the package cannot hold receives nothing.
#include <gtest/gtest.h>

#include <algorithm>

#include "session_fixture.h"

// A part is never allocated from the header's size word: an allocation above
// 64 MiB ends the test program under AddressSanitizer.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
    return "max_allocation_size_mb=64";
}

namespace firmware::testing::sending_test {
namespace {

constexpr std::uint16_t kStatus = 22;
constexpr std::uint16_t kPart = 26;

// The simulator's table holds main 1.02.0003, actuators 1.00.0001, message
// and test print 1.00.0000, heads 1.00.0002 without special heads, LCD
// 1.00.0004. Against it this package brings a newer main PCB and LCD only
// (head version 0 is never newer).
VfxRecipe MainAndLcdPackage() {
    VfxRecipe recipe;
    recipe.versions = {0x01030000, 0x01000001, 0x01000000, 0x01000000, 0, 0x01000005};
    recipe.partSizes = {4096, 2048, 1024, 1000, 2048, 1023};
    return recipe;
}

class SendingTest : public SessionTest {
protected:
    // Compares, and forgets the comparison's request.
    void Compare() {
        int needs = -1;
        ASSERT_EQ(session_.CompareVersions(needs), 0);
        NewRequests();
    }

    // The package's bytes of a component's part, as its words give them.
    std::vector<std::uint8_t> RangeOf(std::size_t component) const {
        const FirmwareComponent& c = kFirmwareComponents[component];
        const std::size_t offset = session_.ReadVfxWord(c.offsetWord);
        const std::size_t size = session_.ReadVfxWord(c.sizeWord);
        return {PackageBytes().begin() + offset, PackageBytes().begin() + offset + size};
    }

    std::vector<qzsim::RecordedFirmwarePart> RecordedParts() {
        std::vector<qzsim::RecordedFirmwarePart> parts;
        sim().WithPrinter([&](qzsim::PrinterModel& m) { parts = m.firmwareParts; });
        return parts;
    }
};

TEST_F(SendingTest, TheFlaggedPartsGoInOneRequestAfterTheStatusQuery) {
    const struct {
        const char* what;
        VfxRecipe recipe;
        std::map<std::uint16_t, std::uint32_t> printer;
        std::vector<std::size_t> components;
    } cases[] = {
        {"main and LCD", MainAndLcdPackage(), {}, {0, 5}},
        {"actuators disagree",
         [] {
             VfxRecipe recipe = MainAndLcdPackage();
             recipe.versions = {0x01020003, 0x01000000, 0x01000000, 0x01000000, 0, 0x01000004};
             return recipe;
         }(),
         {{0x0202, 0x01000002}},
         {1}},
        {"no special heads",
         [] {
             VfxRecipe recipe = MainAndLcdPackage();
             recipe.versions = {0x01020003, 0x01000001, 0x01000000, 0x01000000, 0x01000000, 0x01000004};
             return recipe;
         }(),
         {},
         {4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim().WithPrinter([&](qzsim::PrinterModel& m) {
            m.state.firmware = qzsim::PrinterState::DefaultFirmware();
            m.firmwareParts.clear();
        });
        SetPrinterVersions(c.printer);
        UsePackage(c.recipe);
        Compare();

        ASSERT_EQ(session_.SendFirmware(), 0);
        std::vector<std::uint16_t> update = {kStatus};
        update.insert(update.end(), c.components.size(), kPart);
        EXPECT_EQ(NewRequests(), (std::vector<std::vector<std::uint16_t>>{{kStatus}, update}));

        const std::vector<qzsim::RecordedFirmwarePart> parts = RecordedParts();
        ASSERT_EQ(parts.size(), c.components.size());
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const std::size_t component = c.components[i];
            EXPECT_EQ(parts[i].partId, kFirmwareComponents[component].partId) << i;
            EXPECT_EQ(parts[i].flag, 0) << i;
            // The package's main version travels with every part.
            EXPECT_EQ(parts[i].version, c.recipe.versions[0]) << i;
            EXPECT_TRUE(parts[i].sumOk) << i;
            const std::vector<std::uint8_t> range = RangeOf(component);
            EXPECT_EQ(parts[i].size, range.size()) << i;
            EXPECT_TRUE(std::equal(parts[i].bytes.begin(), parts[i].bytes.end(), range.begin(), range.end())) << i;
        }
    }
}

TEST_F(SendingTest, ABusyPrinterReceivesNoPart) {
    UsePackage(MainAndLcdPackage());
    Compare();
    for (const std::uint32_t status : {14u, 1u, 6u}) {
        sim().SetStatusWord(status);
        EXPECT_EQ(session_.SendFirmware(), static_cast<int>(status));
        EXPECT_EQ(NewRequests(), (std::vector<std::vector<std::uint16_t>>{{kStatus}})) << status;
    }
    EXPECT_TRUE(RecordedParts().empty());
}

TEST_F(SendingTest, DemoSendsNothing) {
    UsePackage(MainAndLcdPackage());
    demo_ = true;
    int needs = -1;
    ASSERT_EQ(session_.CompareVersions(needs), 0);
    ASSERT_EQ(needs, 1);
    EXPECT_EQ(session_.SendFirmware(), 0);
    const PartView part{1, PackageBytes()};
    EXPECT_EQ(session_.SendParts({&part, 1}, 0x01000000), 0);
    EXPECT_TRUE(NewRequests().empty());
}

TEST_F(SendingTest, APartThePackageCannotHoldStopsTheSendingBeforeAnythingGoes) {
    // The main part starts at 1024; the file ends with the LCD part.
    const std::size_t fileSize = BuildVfx(MainAndLcdPackage()).size();
    const std::uint32_t mainOffsetWord = kFirmwareComponents[0].offsetWord;
    const std::uint32_t mainSizeWord = kFirmwareComponents[0].sizeWord;
    const std::uint32_t toTheEnd = static_cast<std::uint32_t>(fileSize - 1024);
    const struct {
        const char* what;
        std::map<std::uint32_t, std::uint32_t> words;
        int code;
    } cases[] = {
        {"size 0xFFFFFFFF", {{mainSizeWord, 0xFFFFFFFF}}, kPartOutsidePackage},
        {"offset 0xFFFFFFFF", {{mainOffsetWord, 0xFFFFFFFF}}, kPartOutsidePackage},
        {"both 0xFFFFFFFF", {{mainOffsetWord, 0xFFFFFFFF}, {mainSizeWord, 0xFFFFFFFF}}, kPartOutsidePackage},
        {"one byte past the end", {{mainSizeWord, toTheEnd + 1}}, kPartOutsidePackage},
        {"up to the end", {{mainSizeWord, toTheEnd}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim().WithPrinter([](qzsim::PrinterModel& m) { m.firmwareParts.clear(); });
        VfxRecipe recipe = MainAndLcdPackage();
        recipe.words = c.words;
        UsePackage(recipe);
        Compare();
        EXPECT_EQ(session_.SendFirmware(), c.code);
        if (c.code == 0) {
            EXPECT_EQ(NewRequests(), (std::vector<std::vector<std::uint16_t>>{{kStatus}, {kStatus, kPart, kPart}}));
            const std::vector<qzsim::RecordedFirmwarePart> parts = RecordedParts();
            ASSERT_EQ(parts.size(), 2u);
            EXPECT_EQ(parts[0].size, toTheEnd);
        } else {
            // The status query only.
            EXPECT_EQ(NewRequests(), (std::vector<std::vector<std::uint16_t>>{{kStatus}}));
            EXPECT_TRUE(RecordedParts().empty());
        }
    }
}

}  // namespace
}  // namespace firmware::testing::sending_test
