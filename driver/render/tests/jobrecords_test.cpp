// Job building: the device mode's fields through the rules into the records,
// the developer override and the page start's additions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "drvcommon/oemdevfields.h"
#include "drvrender/jobrecords.h"
#include "envhelpers/envhelpers.h"
#include "platform/root.h"
#include "platform_testing/temp_root.h"

namespace drvrender {
namespace {

// Each test starts from a zeroed OEMDEV with the render defaults applied. SetUp also writes a
// small file into the driver directory, under the temporary root that `root` holds, before any
// Build runs.
class JobRecords : public ::testing::Test {
protected:
    void SetUp() override {
        // Zeroing first leaves every byte that the defaults do not set at 0, including the
        // override block that EnableOverride and the OverrideEdges test write into.
        std::memset(static_cast<void*>(&dev), 0, sizeof dev);
        SetDefaultOEMDev(dev, DefaultsFor::Render);
        std::ofstream(qz::OsPath(envhelpers::GetDriverDirW() + u"QZK8n.ympi"), std::ios::binary)
            << "platens\nNum:1\n203,14x16,8400,9600,0,0\n";
    }
    // SetOemDevField returns an empty string on success. Any other text fails the test, with the
    // assignment that caused it shown.
    void Set(const std::string& assignment) { ASSERT_EQ(SetOemDevField(dev, assignment), "") << assignment; }
    // Every Build uses the same context, platen 203 and plug-in directory "/plug/", and writes its
    // results into the members job and print. A return of 0 means success.
    std::int32_t Build() {
        OpenContext context;
        context.job.platenId = 203;
        context.pluginDirectory = "/plug/";
        return BuildOpenRecords(dev, context, job, print);
    }
    // Writes the marker and both switches. The OverrideIgnoredWithoutBothSwitchesOrTheMarker test
    // shows that the override takes effect only when all three are set.
    void EnableOverride() {
        debugblock::SetInt32At(dev, debugblock::kMarker, DEBUG_BLOCK_MARKER);
        debugblock::SetInt32At(dev, debugblock::kEnable, 1);
        debugblock::SetInt32At(dev, debugblock::kEnableRender, 1);
    }

    qz::testing::TempRoot root;
    OEMDEV dev;
    // Value-initialized so that fields a build leaves untouched read as zero.
    YMJobParam job{};
    YMPrintParam print{};
};

TEST_F(JobRecords, DeviceModeRows) {
    struct Row {
        const char* name;
        std::vector<std::string> settings;
        std::function<void(const YMJobParam&, const YMPrintParam&)> check;
    };
    const Row rows[] = {
        {"tolerance 31", {"tolerance=31"}, [](auto&, auto& p) { EXPECT_EQ(p.tolerance, 31); }},
        {"tolerance 0 reads as 31, as the dialog reads it", {"tolerance=0"},
         [](auto&, auto& p) { EXPECT_EQ(p.tolerance, 31); }},
        {"ink volume 0", {"inkVolume=0"}, [](auto&, auto& p) { EXPECT_EQ(p.inkVolumeStep, 0); }},
        {"ink volume 3, colour only", {"inkVolume=3", "noWhite=1"}, [](auto&, auto& p) { EXPECT_EQ(p.inkVolumeStep, 3); }},
        {"background black", {"backgroundBlack=1"}, [](auto&, auto& p) { EXPECT_EQ(p.white.inkSetCode, 1); }},
        {"white only", {"whiteOnly=1"}, [](auto& j, auto& p) {
             EXPECT_EQ(j.inkSelect, 1);
             EXPECT_EQ(p.white.inkSetCode, 3);
             EXPECT_EQ(p.white.whiteUsed, 1);
         }},
        {"colour only", {"noWhite=1", "transparentColorOn=1", "transparentColor=255"}, [](auto& j, auto& p) {
             // In colour-only mode the transparent colour comes out as 0xFFFFFF and switched off,
             // whatever colour the device mode asked for.
             EXPECT_EQ(j.inkSelect, 0);
             EXPECT_EQ(p.white.inkSetCode, 3);
             EXPECT_EQ(p.white.whiteUsed, 0);
             EXPECT_EQ(p.transparentColor, 0xFFFFFF);
             EXPECT_EQ(p.transparentColorOn, 0);
         }},
        {"black only, noWhite first", {"noWhite=1", "blackOnly=1", "whiteOnly=1"},
         [](auto& j, auto&) { EXPECT_EQ(j.inkSelect, 3); }},
        {"C+W multiple pass", {"colorMultiplePass=1"}, [](auto&, auto& p) { EXPECT_EQ(p.white.passMode, 2); }},
        {"C+W multiple pass and pause", {"colorMultiplePass=1", "whiteColorPause=1"},
         [](auto&, auto& p) { EXPECT_EQ(p.white.passMode, 4); }},
        {"antiblur 2, White Enhance 10", {"antiblurWidth=2", "whiteEnhance=10"}, [](auto&, auto& p) {
             // An antiblur width of 2 gives 100 on both axes.
             EXPECT_EQ(p.white.antiblurX, 100);
             EXPECT_EQ(p.white.antiblurY, 100);
             EXPECT_EQ(p.white.whiteEnhance, 10);
             // Highlight 5 (400) plus White Enhance 1 (25).
             EXPECT_EQ(p.white.chokeWhite, 425);
         }},
        {"resolution 4", {"resolution=4"}, [](auto&, auto& p) {
             // Resolution 4 turns on highQuality and sets both axis modes to 3. Resolution 2 sets
             // the y mode to 4.
             EXPECT_EQ(p.highQuality, 1);
             EXPECT_EQ(p.resolution.xMode, 3);
             EXPECT_EQ(p.resolution.yMode, 3);
         }},
        {"resolution 2", {"resolution=2"}, [](auto&, auto& p) { EXPECT_EQ(p.resolution.yMode, 4); }},
        {"finishing fluid 2", {"finishingFluid=2"}, [](auto& j, auto&) {
             // Finishing fluid 2 also sets extraInk to 3.
             EXPECT_EQ(j.extraInk, 3);
             EXPECT_EQ(j.finishingFluid, 2);
         }},
        {"platen height", {"platenHeightSet=1", "platenHeight=5"}, [](auto& j, auto&) {
             EXPECT_EQ(j.platenHeightSet, 1);
             EXPECT_EQ(j.platenHeight, 5);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row restarts from the defaults so that no setting carries over from an earlier row.
        SetDefaultOEMDev(dev, DefaultsFor::Render);
        for (const std::string& s : row.settings) Set(s);
        // ASSERT stops this row's checks if the build fails, so no row is checked against stale
        // records.
        ASSERT_EQ(Build(), 0);
        row.check(job, print);
        // Without the override, every row builds with autoSetting 1.
        EXPECT_EQ(print.autoSetting, 1);
    }
}

// Each stored value is brought into its range before anything is worked out
// from it: no low byte of a value out of range, no overflow.
TEST_F(JobRecords, SettingsComeIntoRangeFirst) {
    SetDefaultOEMDev(dev, DefaultsFor::Render);
    // The stored values and the settings use different scales: a stored tolerance of 31 reads as
    // 30 and an ink volume of 3 reads as 7. A stored 0 gives 30 and 10.
    dev.tolerance = 31;
    dev.inkVolume = 3;
    EXPECT_EQ(JobSettingsFrom(dev, "").tolerance, 30);
    EXPECT_EQ(JobSettingsFrom(dev, "").inkVolume, 7);
    dev.tolerance = 0;
    dev.inkVolume = 0;
    EXPECT_EQ(JobSettingsFrom(dev, "").tolerance, 30);
    EXPECT_EQ(JobSettingsFrom(dev, "").inkVolume, 10);
    // Values far out of range are clamped to the ends of their ranges: tolerance 100000 gives 50,
    // INT32_MIN ink gives 10, choke width -1 gives 0, span 100000 gives 60, and resolution 5 gives
    // 1.
    dev.tolerance = 100000;
    dev.inkVolume = INT32_MIN;
    dev.chokeWidth = -1;
    dev.twoLayerWhiteSpan = 100000;
    dev.resolution = 5;
    dev.platenHeightSet = 1;
    dev.platenHeight = 300;
    const YMJobSettings s = JobSettingsFrom(dev, "");
    EXPECT_EQ(s.tolerance, 50);
    EXPECT_EQ(s.inkVolume, 10);
    EXPECT_EQ(s.chokeWidth, 0);
    EXPECT_EQ(s.twoLayerWhiteSpan, 60);
    EXPECT_EQ(s.resolution, 1);
    ASSERT_EQ(Build(), 0);
    // A platen height of 300, far too large, reaches the job record as 7.
    EXPECT_EQ(job.platenHeight, 7);
}

TEST_F(JobRecords, MaskLevels) {
    // The level for each mask, indexed by mask. Masks 0 and 3 both give 20, and mask 1 gives 0.
    const std::int32_t levels[] = {20, 0, 10, 20, 30, 40};
    for (std::int32_t mask = 0; mask <= 5; ++mask) {
        // Builds each white record from fresh job settings in which only the mask differs.
        const YMWhiteParam w = BuildWhiteParam([&] {
            YMJobSettings s = MakeJobSettings();
            s.mask = static_cast<std::uint8_t>(mask);
            return s;
        }());
        EXPECT_EQ(w.maskLevel, levels[mask]) << mask;
    }
}

TEST_F(JobRecords, OutputModesAndThePortFlag) {
    // targets[port][mode]: port 0 sends modes 0 and 2 to target 2, port 1 sends them to target 1,
    // and mode 1 gives 0 on either port.
    const std::int32_t targets[2][3] = {{2, 0, 2}, {1, 0, 1}};
    for (std::int32_t port = 0; port <= 1; ++port) {
        for (std::int32_t mode = 0; mode <= 2; ++mode) {
            SetDefaultOEMDev(dev, DefaultsFor::Render);
            dev.fileOutputPort = port;
            dev.outputMode = mode;
            ASSERT_EQ(Build(), 0);
            EXPECT_EQ(print.outputTarget, targets[port][mode]) << port << " " << mode;
            // transferMode always follows the output mode, whatever the port.
            EXPECT_EQ(print.transferMode, mode);
        }
    }
}

TEST_F(JobRecords, EveryOverrideOffsetLandsInItsField) {
    EnableOverride();
    using namespace debugblock;
    // Each entry pairs an override offset with a getter for the record field it should land in.
    struct Int { std::size_t offset; std::function<std::int32_t()> field; };
    const Int ints[] = {
        {kHalftoneType, [&] { return print.halftoneType; }}, {kRawCalibrate, [&] { return print.rawCalibrate; }},
        {kReserved988, [&] { return print.reserved988; }},   {kHeadMoveMode, [&] { return job.headMoveMode; }},
        {kCompression, [&] { return job.compression; }},     {kCompressionLimit, [&] { return job.compressionLimit; }},
        {kInkLimit, [&] { return print.inkLimit; }},         {kStreamMode, [&] { return job.streamMode; }},
        {kStreamMode2, [&] { return job.streamMode2; }},     {kWhiteUsed, [&] { return print.white.whiteUsed; }},
        {kInkSetCode, [&] { return print.white.inkSetCode; }}, {kWhiteReserved, [&] { return print.white.reserved12; }},
        {kChokeX, [&] { return print.white.chokeX; }},       {kChokeY, [&] { return print.white.chokeY; }},
        {kChokeOn, [&] { return print.white.chokeOn; }},     {kMaxWhite, [&] { return print.white.maxWhite; }},
        {kPassMode, [&] { return print.white.passMode; }},   {kTransparentColorOn, [&] { return print.transparentColorOn; }},
        {kTolerance, [&] { return print.tolerance; }},       {kWhiteCurveMode, [&] { return print.whiteCurveMode; }},
        {kRawInput, [&] { return print.rawInput; }},         {kRawWidth, [&] { return print.rawWidth; }},
        {kRawLineCount, [&] { return print.rawLineCount; }}, {kAltStartFlags, [&] { return job.altStartFlags; }},
        {kBh13TableFromFile, [&] { return print.bh13TableFromFile; }}, {kPlaneMask, [&] { return print.planeMask; }},
        {kDotSizeMask, [&] { return print.dotSizeMask; }},
    };
    std::int32_t value = 1000;
    // Each offset gets its own value, 1001 and upward in the order of ints, so a field read from
    // the wrong offset shows up as a wrong number.
    for (const Int& i : ints) SetInt32At(dev, i.offset, ++value);
    const float curve = 2.5f;
    // Written with memcpy because SetInt32At writes only int32 values.
    std::memcpy(reinterpret_cast<std::uint8_t*>(&dev) + kInkLimitCurve, &curve, sizeof curve);
    const std::pair<std::size_t, const char*> strings[] = {
        {kCalibrationPath, "/c.ymc"}, {kLutPath, "/l.ymr"}, {kImprovePath, "/i.ymia"}, {kRawPath, "/raw"},
        {kBh13TablePath, "/bh13"}};
    for (const auto& [offset, text] : strings)
        std::memcpy(reinterpret_cast<std::uint8_t*>(&dev) + offset, text, std::strlen(text) + 1);
    // Only the low byte of each channel is used, packed as blue, green, red: 0x9A, 0x56, 0x34 give
    // 0x9A5634.
    SetInt32At(dev, kTransparentRed, 0x1234);
    SetInt32At(dev, kTransparentGreen, 0x56);
    SetInt32At(dev, kTransparentBlue, 0x789A);
    ASSERT_EQ(Build(), 0);

    // Reset so that the loop below replays the same sequence.
    value = 1000;
    for (const Int& i : ints) EXPECT_EQ(i.field(), ++value) << i.offset;
    EXPECT_EQ(print.inkLimitCurve, 2.5f);
    EXPECT_STREQ(print.calibrationPath, "/c.ymc");
    EXPECT_STREQ(print.lutPath, "/l.ymr");
    EXPECT_STREQ(print.improvePath, "/i.ymia");
    EXPECT_STREQ(print.rawPath, "/raw");
    EXPECT_STREQ(print.bh13TablePath, "/bh13");
    EXPECT_EQ(print.transparentColor, 0x9A5634);
    // With the override in force, autoSetting is 0.
    EXPECT_EQ(print.autoSetting, 0);
}

TEST_F(JobRecords, OverrideEdges) {
    EnableOverride();
    // 800 = 0 keeps the ink limit; an empty path takes the plug-in's default.
    ASSERT_EQ(Build(), 0);
    // The override block is zero apart from the switches, so the render default ink limit of 180
    // stays.
    EXPECT_EQ(print.inkLimit, 180);
    // The default paths are the plug-in directory "/plug/" followed by a file name. The improve
    // path stays empty.
    EXPECT_STREQ(print.calibrationPath, "/plug/QZK8nC_HR_SP.ymc");
    EXPECT_STREQ(print.lutPath, "/plug/QZK8nN_WCMYK.ymr");
    EXPECT_EQ(print.improvePath[0], '\0');
    // Mask 7 keeps the level the white record derived; mask 4 derives it again.
    dev.mask = 7;
    // With the override's render switch off, this build records the level that the white record
    // derives for mask 7 by itself.
    debugblock::SetInt32At(dev, debugblock::kEnableRender, 0);
    ASSERT_EQ(Build(), 0);
    const std::int32_t kept = print.white.maskLevel;
    debugblock::SetInt32At(dev, debugblock::kEnableRender, 1);
    ASSERT_EQ(Build(), 0);
    EXPECT_EQ(print.white.maskLevel, kept);
    dev.mask = 4;
    ASSERT_EQ(Build(), 0);
    // 30, the same level that MaskLevels expects for mask 4.
    EXPECT_EQ(print.white.maskLevel, 30);
    // Roll: withRoll 2, fastMode 1, and the device mode's platen height.
    debugblock::SetInt32At(dev, debugblock::kRoll, 1);
    dev.platenHeightSet = 1;
    dev.platenHeight = 6;
    ASSERT_EQ(Build(), 0);
    EXPECT_EQ(job.withRoll, 2);
    EXPECT_EQ(print.white.fastMode, 1);
    EXPECT_EQ(job.platenHeight, 6);
    // A too-long default path fails the start rather than being cut.
    OpenContext context;
    // 251 characters of folder plus a file name make a path that is not stored in cut form. The
    // whole build fails instead.
    context.pluginDirectory = std::string(250, 'd') + "/";
    EXPECT_EQ(BuildOpenRecords(dev, context, job, print), kMissingDriverFiles);
    // No ANSI path names the plug-in's folder: no bare name in its place.
    context.pluginDirectory.clear();
    EXPECT_EQ(BuildOpenRecords(dev, context, job, print), kMissingDriverFiles);
}

TEST_F(JobRecords, OverrideIgnoredWithoutBothSwitchesOrTheMarker) {
    // Two cases: the right marker with the render switch off, and both switches on with the wrong
    // marker. In both, the halftone and roll values must have no effect.
    for (const auto& [marker, render] : {std::pair{DEBUG_BLOCK_MARKER, 0}, std::pair{1783, 1}}) {
        SetDefaultOEMDev(dev, DefaultsFor::Render);
        debugblock::SetInt32At(dev, debugblock::kMarker, marker);
        debugblock::SetInt32At(dev, debugblock::kEnable, 1);
        debugblock::SetInt32At(dev, debugblock::kEnableRender, render);
        debugblock::SetInt32At(dev, debugblock::kHalftoneType, 5);
        debugblock::SetInt32At(dev, debugblock::kRoll, 1);
        ASSERT_EQ(Build(), 0);
        EXPECT_EQ(print.halftoneType, 0);
        EXPECT_EQ(print.autoSetting, 1);
        EXPECT_EQ(job.withRoll, 0);
    }
}

// Uses the fixture's defaults with a separate context: the copies are carried over and the
// 200-character name is cut to 128.
TEST_F(JobRecords, CopiesAndTheJobName) {
    OpenContext context;
    context.job.jobName = DocumentJobName(std::u16string(200, u'n'));
    context.copies = 3;
    ASSERT_EQ(BuildOpenRecords(dev, context, job, print), 0);
    EXPECT_EQ(job.copies, 3);
    EXPECT_EQ(std::strlen(job.jobName), 128u);
}

}  // namespace
}  // namespace drvrender
