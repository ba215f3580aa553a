/*
 * Tests YMApplyAutoSetting with .yma files written into the driver directory of a temporary root.
 * SetUp fills the print record with caller values, so any field the function writes or leaves
 * alone shows in the checks. With the setting off nothing is read. With it on, the three path
 * fields, the halftone type and a reserved field are written, and the ink limit and curve come
 * from the ink volume step. Files of the wrong size, version or text are refused, as is a driver
 * directory too long for the path fields, before any field changes.
 */
#include "colourfiles/autosetting.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "colourfile_fixtures/colourfile_fixtures.h"
#include "envhelpers/envhelpers.h"
#include "imgproc/rasterprep_codes.h"
#include "platform_testing/temp_root.h"

namespace rasterprep {
namespace {

// Values that tell each curve entry of the file apart.
qzdata::AutoSettingValues DistinctValues(std::int32_t base) {
    // The ten step curves become 1.5 to 10.5 and the fixed pair takes 177 and 7.5, so each
    // expected value names its source.
    qzdata::AutoSettingValues v;
    v.baseInkLimit = base;
    v.fixedPairInkLimit = 177;
    v.fixedPairCurve = 7.5f;
    for (int i = 0; i < 10; ++i) v.stepCurves[static_cast<std::size_t>(i)] = 1.5f + i;
    return v;
}

class AutoSettingTest : public ::testing::Test {
protected:
    void SetUp() override {
        print_.autoSetting = 1;
        print_.halftoneType = 1;
        print_.reserved988 = 77;
        print_.inkLimit = 180;
        print_.inkLimitCurve = 3.0f;
        std::strcpy(print_.calibrationPath, "caller.ymc");
        std::strcpy(print_.lutPath, "caller.ymr");
        std::strcpy(print_.improvePath, "caller.ymia");
    }

    std::filesystem::path Yma(const char* name = "QZK8n.yma") {
        return fixtures::DriverDirectory() / name;
    }

    qz::testing::TempRoot root_;
    YMPrintParam print_{};
    YMJobParam job_{};
};

TEST_F(AutoSettingTest, OffReadsNothingAndChangesNothing) {
    print_.autoSetting = 0;
    const YMPrintParam before = print_;
    EXPECT_EQ(YMApplyAutoSetting(print_, job_), 0);  // the driver directory is empty
    EXPECT_EQ(std::memcmp(&before, &print_, sizeof print_), 0);
}

// Only the _HR file exists, so a return of 0 shows that resolution {3, 4} selects it.
TEST_F(AutoSettingTest, WritesPathsHalftoneTypeAndReserved) {
    fixtures::WriteAutoSettingFile(Yma("QZK8n_HR.yma"), DistinctValues(200));
    print_.resolution = {3, 4};
    job_.extraInk = 1;
    ASSERT_EQ(YMApplyAutoSetting(print_, job_), 0);
    const std::string dir = envhelpers::GetDriverDirA();
    EXPECT_EQ(std::string(print_.calibrationPath), dir + "QZK8nC_HR09_SPSP.ymc");
    EXPECT_EQ(std::string(print_.lutPath), dir + "QZK8nN_HR_SPCO.ymr");
    EXPECT_EQ(std::string(print_.improvePath), dir + "QZK8nN.ymia");
    EXPECT_EQ(print_.halftoneType, 6);
    EXPECT_EQ(print_.reserved988, 0);

    // withRoll 2 turns halftone type 6 into 5.
    job_.withRoll = 2;
    ASSERT_EQ(YMApplyAutoSetting(print_, job_), 0);
    EXPECT_EQ(print_.halftoneType, 5);
}

struct InkLimitCase {
    std::int32_t inkType;
    std::int32_t base;
    std::int32_t step;
    std::int32_t limit;
    float curve;  // 3.0 is the caller's value: unchanged
};

TEST_F(AutoSettingTest, InkLimitFollowsTheInkVolumeStep) {
    // For inkType 0 the limit is base x (10 - step) / 10, truncated: 205 x 3 / 10 = 61, and step
    // -1 gives 220. The curve is stepCurves[step] only for steps 0 to 9. The extreme case
    // saturates at the int32 maximum. inkType 1 always takes the fixed pair.
    const InkLimitCase cases[] = {
        {0, 200, 0, 200, 1.5f},  {0, 200, 3, 140, 4.5f},  {0, 200, 9, 20, 10.5f},
        {0, 200, 10, 0, 3.0f},   {0, 200, -1, 220, 3.0f}, {0, 205, 7, 61, 8.5f},
        {1, 200, 3, 177, 7.5f},  {1, 200, 10, 177, 7.5f}, {1, 200, -1, 177, 7.5f},
        {0, 2147483647, -2147483647 - 1, 2147483647, 3.0f},
    };
    for (const InkLimitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "inkType " << c.inkType << " base " << c.base
                                        << " step " << c.step);
        fixtures::WriteAutoSettingFile(Yma(), DistinctValues(c.base));
        print_.inkType = c.inkType;
        print_.inkVolumeStep = c.step;
        print_.inkLimitCurve = 3.0f;
        ASSERT_EQ(YMApplyAutoSetting(print_, job_), 0);
        EXPECT_EQ(print_.inkLimit, c.limit);
        EXPECT_EQ(print_.inkLimitCurve, c.curve);
    }
}

TEST_F(AutoSettingTest, MalformedFilesAreRefused) {
    struct Case {
        const char* what;
        std::int32_t expected;
        void (*damage)(qzdata::Bytes&);
    };
    // The file is 160 bytes, with zero-terminated text in its first 32 bytes and the version at
    // byte 32; extra bytes and anything after the text's zero are accepted.
    const Case cases[] = {
        {"159 bytes", kErrAutoSettingFile, [](qzdata::Bytes& b) { b.resize(159); }},
        {"161 bytes", 0, [](qzdata::Bytes& b) { b.push_back(0x55); }},
        {"version 4", kErrAutoSettingFile, [](qzdata::Bytes& b) { b[32] = 4; }},
        {"text one letter off", kErrAutoSettingFile, [](qzdata::Bytes& b) { b[23] = 'f'; }},
        {"no zero in 32 bytes", kErrAutoSettingFile,
         [](qzdata::Bytes& b) { std::memset(b.data() + 24, 'x', 8); }},
        {"bytes after the zero", 0, [](qzdata::Bytes& b) { b[30] = 'x'; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qzdata::Bytes bytes = qzdata::AutoSettingFileBytes(DistinctValues(200));
        c.damage(bytes);
        fixtures::WriteBytes(Yma(), bytes);
        // Reset on every case so that a refusal can be seen to leave the field alone.
        print_.inkLimit = 180;
        EXPECT_EQ(YMApplyAutoSetting(print_, job_), c.expected);
        if (c.expected != 0) {
            EXPECT_EQ(print_.inkLimit, 180);
        }
    }
}

TEST_F(AutoSettingTest, MissingFileIsAnOpenFailure) {
    // The temporary driver directory is empty.
    EXPECT_EQ(YMApplyAutoSetting(print_, job_), kErrAutoSettingOpen);
}

// A driver directory so long that directory + name leaves no room for the
// terminating zero of a path field: refused before any field is written.
TEST_F(AutoSettingTest, PathsThatDoNotFitFailBeforeAnyFieldIsWritten) {
    const std::string suffix = "/Windows/System32/spool/drivers/x64/3/";
    const std::string lutName = "QZK8nN_CO.ymr";  // the longest of the three names here
    for (const std::size_t total : {std::size_t{259}, std::size_t{260}}) {
        SCOPED_TRACE(total);
        // root + suffix + lutName = total characters.
        const std::size_t rootLength = total - suffix.size() - lutName.size();
        std::string root = root_.path().string() + "/";
        // The root must be shorter than the target length so it can be padded with 'r'.
        ASSERT_LT(root.size(), rootLength);
        root += std::string(rootLength - root.size(), 'r');
        ASSERT_EQ(setenv("QZ_ROOT", root.c_str(), 1), 0);
        // The driver directory comes from QZ_ROOT, so it now has exactly the intended length.
        ASSERT_EQ(envhelpers::GetDriverDirA().size() + lutName.size(), total);
        fixtures::WriteAutoSettingFile(Yma(), DistinctValues(200));

        // Restores the caller values the previous round overwrote.
        SetUp();
        const YMPrintParam before = print_;
        const std::int32_t rc = YMApplyAutoSetting(print_, job_);
        // 259 characters plus the terminating zero fit, and 260 do not, so the field holds 260
        // bytes.
        if (total == 259) {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(std::string(print_.lutPath), envhelpers::GetDriverDirA() + lutName);
        } else {
            // A path that does not fit is reported with the open-failure code.
            EXPECT_EQ(rc, kErrAutoSettingOpen);
            EXPECT_EQ(std::memcmp(&before, &print_, sizeof print_), 0);
        }
    }
}

}  // namespace
}  // namespace rasterprep
