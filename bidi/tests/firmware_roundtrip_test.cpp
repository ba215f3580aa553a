// A firmware update end to end over TCP: a checked synthetic package's six
// parts through the C interface to the simulator, which records them, applies
// them at its restart (or at once) and then reports the package's versions.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bidi/qzbidi.h"
#include "firmware_package_parts.h"
#include "sim/printer_state.h"
#include "sim_queue_fixture.h"

namespace QzBidi::firmware_roundtrip {
namespace {

// The fixture's Versions helper parses the returned text as JSON so whole tables can be compared.
class FirmwareUpdateTest : public testing::SimQueueFixture {
protected:
    // The versions document, or an empty object with the record's code.
    nlohmann::json Versions(qzbidi_error_tag& error) {
        char* text = qzbidi_get_firmware_versions(handle(), &error);
        // On failure the record's code is the only result, and the empty object returned then
        // never equals a twelve-member table.
        if (text == nullptr) return nlohmann::json::object();
        nlohmann::json doc = nlohmann::json::parse(text);
        qzbidi_free_string(text);
        return doc;
    }
};

// What a printer running the package reports.
const nlohmann::json kPackageVersions = {
    {"main_pcb_firmware", "01.03.0000"},       {"actuator_pcb_firmware_1", "01.01.0007"},
    {"actuator_pcb_firmware_2", "01.01.0007"}, {"actuator_pcb_firmware_3", "01.01.0007"},
    {"message_data", "01.01.0000"},            {"font_data", "01.00.0000"},
    {"test_print_data", "01.01.0000"},         {"head_firmware_color_a", "02.05.0001"},
    {"head_firmware_color_b", "02.05.0001"},   {"head_firmware_white_a", "02.05.0001"},
    {"head_firmware_white_b", "02.05.0001"},   {"lcd_firmware", "01.01.0009"},
};

TEST_F(FirmwareUpdateTest, APackageTakesEffectAsThePrinterIsSetUp) {
    // The whole package once; the other settings with its main part cut to 64 KiB.
    const testing::PackageParts large(testing::FourMebibytePackage());
    firmware::testing::VfxRecipe smallRecipe = testing::FourMebibytePackage();
    smallRecipe.partSizes[0] = 65536;
    const testing::PackageParts small(smallRecipe, "small.vfx");
    ASSERT_EQ(large.Parts().size(), 6u);
    ASSERT_EQ(small.Parts().size(), 6u);
    qzbidi_error_tag error{};
    const nlohmann::json before = Versions(error);
    ASSERT_EQ(error.code, 0);
    // The simulator must not already report the package, or the restart cases could not show that
    // it took effect.
    ASSERT_NE(before, kPackageVersions);

    // codeBeforeRestart is 14 only where parts wait for a restart. After RestartPrinter and status
    // word 0, every case must answer with code 0, and packageAfterRestart picks which table it
    // reports.
    const struct {
        const char* what;
        qzsim::FirmwareApply apply;
        bool discard;
        std::uint32_t statusWord;
        int updateCode;
        int codeBeforeRestart;  // of the versions request
        bool packageBeforeRestart;
        bool packageAfterRestart;
    } cases[] = {
        {"restart", qzsim::FirmwareApply::kRestart, false, 0, 0, 14, false, true},
        {"immediate", qzsim::FirmwareApply::kImmediate, false, 0, 0, 0, true, true},
        {"discard on restart", qzsim::FirmwareApply::kRestart, true, 0, 0, 14, false, false},
        // The versions request does not look at the status item.
        {"printer busy", qzsim::FirmwareApply::kRestart, false, 6, 6, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the first case sends the full 4 MiB package, and the rest send the one cut to 64
        // KiB.
        const testing::PackageParts& package = &c == &cases[0] ? large : small;
        const std::vector<qzbidi_firmware_part_tag>& parts = package.Parts();
        sim().WithPrinter([&](qzsim::PrinterModel& m) {
            // Resetting the firmware table and clearing the records lets each case start from the
            // versions in before, whatever the previous case applied.
            m.state.firmware = qzsim::PrinterState::DefaultFirmware();
            m.switches.firmwareUpdate.apply = c.apply;
            m.switches.firmwareUpdate.discardOnRestart = c.discard;
            m.firmwareParts.clear();
        });
        // The status word comes back as the update's code: 6 in the busy case and 0 in the others.
        sim().SetStatusWord(c.statusWord);
        const std::size_t jobsBefore = sim().Jobs().size();
        qzbidi_update_firmware(handle(), parts.data(), parts.size(), &error);
        EXPECT_EQ(error.code, c.updateCode);

        // One request; every part recorded byte for byte with the main version.
        const std::vector<qzsim::RecordedJob> jobs = sim().Jobs();
        ASSERT_EQ(jobs.size(), jobsBefore + 1);
        // Seven items are expected: the status item and one per part.
        EXPECT_EQ(jobs.back().items.size(), 7u);
        sim().WithPrinter([&](qzsim::PrinterModel& m) {
            ASSERT_EQ(m.firmwareParts.size(), 6u);
            for (std::size_t i = 0; i < 6; ++i) {
                const qzsim::RecordedFirmwarePart& r = m.firmwareParts[i];
                EXPECT_EQ(r.partId, parts[i].part_id);
                // 0x01030000 matches the package's main_pcb_firmware version of 01.03.0000.
                EXPECT_EQ(r.version, 0x01030000u);
                EXPECT_TRUE(r.sumOk);
                EXPECT_TRUE(std::equal(r.bytes.begin(), r.bytes.end(), package.Ranges()[i].begin(),
                                       package.Ranges()[i].end()))
                    << i;
            }
            // Six parts wait only in the two restart cases. When applied at once or under status
            // 6, none wait, though all six are still recorded.
            EXPECT_EQ(m.PendingParts(), c.codeBeforeRestart == 14 ? 6u : 0u);
        });

        const nlohmann::json waiting = Versions(error);
        EXPECT_EQ(error.code, c.codeBeforeRestart);
        // A failed request returns an empty object, so the table is compared only when the code is
        // 0.
        if (c.codeBeforeRestart == 0) {
            EXPECT_EQ(waiting, c.packageBeforeRestart ? kPackageVersions : before);
        }
        sim().RestartPrinter();
        sim().SetStatusWord(0);
        const nlohmann::json after = Versions(error);
        EXPECT_EQ(error.code, 0);
        // Discard on restart and the busy printer both end with the versions the test began with.
        EXPECT_EQ(after, c.packageAfterRestart ? kPackageVersions : before);
    }
}

// A dropped entry or an unknown id still gives 12 members: the dropped one reads 00.00.0000 and
// the unknown one is not added. With a duplicated entry the later value wins. Three extra bytes or
// status 15 give an empty object with the code.
TEST_F(FirmwareUpdateTest, TheAnswersBreakTheWaySwitchesSay) {
    qzbidi_error_tag error{};
    const struct {
        const char* what;
        std::function<void(qzsim::PrinterSwitches&)> set;
        int code;
        std::size_t members;
        const char* key;  // one member and its value
        const char* value;
    } cases[] = {
        {"entry dropped", [](auto& s) { s.versionsDropId = 0x0700; }, 0, 12, "lcd_firmware", "00.00.0000"},
        {"unknown id added", [](auto& s) { s.versionsUnknownId = 0x0900; }, 0, 12, "lcd_firmware", "01.00.0004"},
        {"main entry twice, the second wins", [](auto& s) { s.versionsDuplicateId = 0x0100; }, 0, 12,
         "main_pcb_firmware", "01.02.0004"},
        {"3 extra bytes", [](auto& s) { s.versionsExtraBytes = 3; }, 1006, 0, nullptr, nullptr},
        {"status in item 4", [](auto& s) { s.versionsStatus = 15; }, 15, 0, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        sim().WithPrinter([&](qzsim::PrinterModel& m) {
            // Clearing the previous case's switch leaves exactly one switch set in each case.
            m.switches = {};
            c.set(m.switches);
        });
        const nlohmann::json doc = Versions(error);
        EXPECT_EQ(error.code, c.code) << c.what;
        EXPECT_EQ(doc.size(), c.members) << c.what;
        if (c.key != nullptr) {
            EXPECT_EQ(doc.value(c.key, std::string()), c.value) << c.what;
        }
    }
}

}  // namespace
}  // namespace QzBidi::firmware_roundtrip
