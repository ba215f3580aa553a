// qzrecords against the headline records, and what qzraster reads back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"
#include "drvcommon/oemdev.h"
#include "envhelpers/envhelpers.h"
#include "hostcommon/settings.h"
#include "hostcommon/settings_keys.h"
#include "platform/root.h"
#include "platform/sysinfo.h"
#include "platform/text.h"
#include "platform_testing/temp_root.h"

namespace {

// One in-process run: exit status, both streams, and the output parsed back as qzraster would read
// it.
struct Outcome {
    int code = 0;
    std::string out, err;
    hostcommon::Settings settings;  // the output as qzraster reads it over zero records
};

// Every run's output, including an empty one from a failed run, is expected to parse without
// error.
Outcome Records(std::vector<std::string> args) {
    std::vector<const char*> argv = {"qzrecords"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::ostringstream out, err;
    Outcome run;
    run.code = qzrecords::RunQzrecords(static_cast<int>(argv.size()), argv.data(), out, err);
    run.out = out.str();
    run.err = err.str();
    std::string error;
    EXPECT_TRUE(hostcommon::ParseSettings(run.out, run.settings, error)) << error;
    return run;
}

// The address of key's field inside the parsed job or print record, chosen the same way
// WriteSettings chooses it.
const std::uint8_t* FieldOf(const hostcommon::Settings& s, const hostcommon::SettingsKey& key) {
    return (key.record == hostcommon::Record::kJob ? reinterpret_cast<const std::uint8_t*>(&s.job)
                                                 : reinterpret_cast<const std::uint8_t*>(&s.print)) +
           key.offset;
}

class QzRecords : public ::testing::Test {
protected:
    void SetUp() override {
        // Fixes the host system information, so the host fields have known values such as the test
        // CPU name. A one-entry platen list with id 203 is written in the driver directory.
        setenv("QZ_FIXED_SYSINFO", "1", 1);
        WritePlatenList("Num:1\n203,14x16,8400,9600,0,0\n");
    }
    void TearDown() override { unsetenv("QZ_FIXED_SYSINFO"); }
    static void WritePlatenList(const std::string& entries) {
        // Opened in binary mode, so the entries' newlines are written as given.
        std::ofstream(qz::OsPath(envhelpers::GetDriverDirW() + u"QZK8n.ympi"), std::ios::binary)
            << "platens\n" << entries;
    }
    // The headline page's device mode: the settings page's defaults without
    // finishing fluid, on the file-output port.
    static std::vector<std::string> Headline() {
        // With no --platen-id and platen index 3 this would pick id 203; the list written in SetUp
        // holds exactly that entry.
        return {"--set", "whiteEnhance=0", "--set", "finishingFluid=0", "--port", "QZK8nFPort",
                "--document", "QZK-8n demo", "--copies", "1"};
    }
    qz::testing::TempRoot root;
};

// Every non-host key named in the headline settings file must match the run byte for byte.
TEST_F(QzRecords, HeadlineDeviceModeGivesEveryHeadlineValue) {
    const Outcome run = Records(Headline());
    ASSERT_EQ(run.code, 0) << run.err;
    // The headline settings file is the oracle: every key it names.
    std::ifstream in(QZ_HEADLINE_SETTINGS);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    hostcommon::Settings headline;
    std::string error;
    ASSERT_TRUE(hostcommon::ParseSettings(text, headline, error)) << error;
    // Guards against a missing or short oracle file, which would otherwise pass with nothing
    // compared.
    ASSERT_GT(headline.lines.size(), 40u);
    for (const auto& [name, line] : headline.lines) {
        const hostcommon::SettingsKey* key = hostcommon::FindKey(name);
        ASSERT_NE(key, nullptr) << name;
        // Host keys are skipped because FieldOf only reaches the job and print records.
        if (key->record == hostcommon::Record::kHost) continue;
        EXPECT_EQ(std::memcmp(FieldOf(run.settings, *key), FieldOf(headline, *key), key->size), 0)
            << name << " (headline line " << line << ")";
    }
}

// A non-file port with no sets should differ from the headline only in the output target and the
// four white values set below.
TEST_F(QzRecords, RenderDefaultsDifferFromTheHeadlineOnlyInTheirOwnFields) {
    const Outcome headline = Records(Headline());
    const Outcome render = Records({"--port", "USB001", "--document", "QZK-8n demo"});
    ASSERT_EQ(render.code, 0) << render.err;
    hostcommon::Settings expected = headline.settings;
    expected.print.outputTarget = 2;
    expected.print.white.whiteEnhance = 2;
    expected.print.white.maxWhite = 450;
    expected.print.white.chokeWhite = 450;
    expected.print.white.passCount = 5;
    EXPECT_EQ(std::memcmp(&expected.job, &render.settings.job, sizeof expected.job), 0);
    EXPECT_EQ(std::memcmp(&expected.print, &render.settings.print, sizeof expected.print), 0);

    const YMJobParam& job = render.settings.job;
    const YMPrintParam& print = render.settings.print;
    EXPECT_EQ(print.whiteColorPauseSpan, 20);
    EXPECT_EQ(print.twoLayerWhiteSpan, 20);
    EXPECT_EQ(print.reserved1004, 1);
    // Nothing the builder does not name.
    for (const std::int32_t v : {job.reserved344, job.streamMode, job.streamMode2, job.altStartFlags, job.withRoll,
                                 print.inkType, print.extraBalanceA, print.extraBalanceB, print.naturalColor,
                                 print.halftoneType, print.rawCalibrate, print.blackOff, print.whiteCurveMode,
                                 print.rawInput, print.planeMask, print.dotSizeMask, print.white.whiteScale,
                                 print.white.whiteCapacity, print.white.nonBleed, print.white.reserved12})
        EXPECT_EQ(v, 0);
    EXPECT_EQ(job.reservedName[0], '\0');
    EXPECT_EQ(print.calibrationPath[0], '\0');
    EXPECT_EQ(print.hostInfo.secondVersion, 0u);
}

// A host program that does not exist gives version 0. The other host values come from the fixed
// system information.
TEST_F(QzRecords, HostInformationIsFixedAndVersionsComeFromTheirFiles) {
    const Outcome run = Records({"--host", "/nonexistent/program"});
    ASSERT_EQ(run.code, 0) << run.err;
    const YMHostInfo& host = run.settings.print.hostInfo;
    EXPECT_EQ(host.sourceKind, 3);
    EXPECT_EQ(host.hostVersion, 0u);
    EXPECT_EQ(host.uiVersion, 0u);  // no drvui.dll in the driver directory
    EXPECT_EQ(host.pcInfo.osMajor, 10);
    EXPECT_STREQ(reinterpret_cast<const char*>(host.pcInfo.cpuName), "QZ Test CPU");
    EXPECT_EQ(host.pcInfo.totalPhysMb, 16384);
    EXPECT_EQ(host.pcInfo.availPhysMb, 8192);
    EXPECT_EQ(host.pcInfo.availVirtMb, 65535);
    // qzprint beside the program by default.
    const Outcome own = Records({});
    const std::u16string qzprint =
        qz::Utf8ToUtf16((qz::OsPath(qz::ProgramFileName()).parent_path() / "qzprint").string());
    // The default host is qzprint beside the test executable, and its version must be read from
    // that file.
    EXPECT_EQ(own.settings.print.hostInfo.hostVersion, envhelpers::GetFileVersionPacked(qzprint));
    EXPECT_NE(own.settings.print.hostInfo.hostVersion, 0u);
}

TEST_F(QzRecords, NamesAndPathsReadBackByteForByte) {
    // The UTF-8 é must come back as the single byte 0xE9, and the quotes and backslashes must
    // survive Quote and reading.
    const Outcome run = Records({"--document", "T-shirt \xC3\xA9t\xC3\xA9 \"big\" \\ back", "--set", "outputMode=2",
                             "--set", "transferPath=/tmp/a \"b\"\\c.ymtr"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_STREQ(run.settings.job.jobName, "T-shirt \xE9t\xE9 \"big\" \\ back");
    EXPECT_STREQ(run.settings.print.transferPath, "/tmp/a \"b\"\\c.ymtr");
    EXPECT_EQ(run.settings.print.transferMode, 2);
    // With output mode 2 there is no transfer header.
    EXPECT_EQ(run.out.find("host.resolutionCode"), std::string::npos);
}

TEST_F(QzRecords, OutputModeOneAddsTheTransferHeader) {
    // Output mode 1 adds the header with the resolution and platen index that were set.
    const Outcome run = Records({"--set", "outputMode=1", "--set", "resolution=2", "--set", "platenIndex=4"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.settings.host.resolutionCode, 2);
    EXPECT_EQ(run.settings.host.platenIndex, 4);
    EXPECT_EQ(run.settings.print.outputTarget, 0);
    EXPECT_EQ(run.settings.print.transferMode, 1);
}

TEST_F(QzRecords, PlatenIdChoosesTheListEntry) {
    // Id 207 picks the second entry. Id 999 is not in the list and gives the record the values
    // asserted below.
    WritePlatenList("Num:2\n203,14x16,8400,9600,0,0\n207,small,100,200,3,-4\n");
    Outcome run = Records({"--platen-id", "207"});
    EXPECT_STREQ(run.settings.job.platen.name, "small");
    EXPECT_EQ(run.settings.job.platen.yOffset, -4);
    run = Records({"--platen-id", "999"});
    EXPECT_STREQ(run.settings.job.platen.name, "16x21");
    EXPECT_EQ(run.settings.job.platen.width, 9600);
    EXPECT_EQ(run.settings.job.platen.height, 12600);
    EXPECT_EQ(run.settings.job.platen.xOffset, -600);
    EXPECT_EQ(run.settings.job.platen.yOffset, -591);
}

TEST_F(QzRecords, MissingPlatenListFailsWithTheRecordsWritten) {
    // Without the platen list the build reports -5, yet the other records are still written and
    // parse back.
    std::filesystem::remove(qz::OsPath(envhelpers::GetDriverDirW() + u"QZK8n.ympi"));
    const Outcome run = Records({"--document", "x"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("-5"), std::string::npos);
    EXPECT_STREQ(run.settings.job.jobName, "x");
    EXPECT_EQ(run.settings.job.compression, 1);
    EXPECT_EQ(run.settings.print.inkLimit, 180);
}

// A value outside its range is refused, with nothing written: a --set of a
// device-mode field (by name or by offset), and what the developer override
// puts into the records.
TEST_F(QzRecords, OutOfRangeSettingsAreRefused) {
    // An @OFFSET=VALUE set writes a device-mode field by offset; at builds that form for the
    // debug-block offsets.
    const std::string overrideOn = "@" + std::to_string(debugblock::kMarker) + "=1784";
    const auto at = [](std::size_t offset, const std::string& value) {
        return "@" + std::to_string(offset) + "=" + value;
    };
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The first three cases are refused at their --set, the last only by the whole-record check
    // once the override applies.
    const Case cases[] = {
        {{"--set", "resolution=9"}, "qzrecords: --set resolution=9: 9 does not fit resolution (1 to 4)\n"},
        {{"--set", "chokeWidth=-1"}, "qzrecords: --set chokeWidth=-1: -1 does not fit chokeWidth (0 to 10)\n"},
        {{"--set", "@0x2DC=0"}, "qzrecords: --set @0x2DC=0: 0 does not fit resolution (@0x2DC) (1 to 4)\n"},
        {{"--set", overrideOn, "--set", at(debugblock::kEnable, "1"), "--set", at(debugblock::kEnableRender, "1"),
          "--set", at(debugblock::kPassMode, "2"), "--set", at(debugblock::kRawWidth, "100000000")},
         "qzrecords: in the records of the device mode, 100000000 does not fit print.rawWidth (0 to 65535) (the "
         "developer override is in force)\n"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"qzrecords"};
        for (const std::string& a : c.args) argv.push_back(a.c_str());
        std::ostringstream out, err;
        // Each case must exit 2 with exactly its message and write nothing to out.
        EXPECT_EQ(qzrecords::RunQzrecords(static_cast<int>(argv.size()), argv.data(), out, err), 2);
        EXPECT_EQ(err.str(), c.message);
        EXPECT_TRUE(out.str().empty());
    }
}

TEST_F(QzRecords, UsageFaultsExitTwo) {
    // The cases are a zero copy count, an unknown field, an option with no value, an unreadable
    // device mode and a stray argument.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--copies", "0"}, {"--set", "noSuchField=1"}, {"--platen-id"},
          {"--devmode", "/nonexistent/devmode"}, {"stray"}}) {
        std::vector<const char*> argv = {"qzrecords"};
        for (const std::string& a : args) argv.push_back(a.c_str());
        std::ostringstream out, err;
        EXPECT_EQ(qzrecords::RunQzrecords(static_cast<int>(argv.size()), argv.data(), out, err), 2) << args[0];
        EXPECT_TRUE(out.str().empty());
    }
}

}  // namespace
