/*
 * Tests the choice of the calibration (.ymc), lookup-table (.ymr) and auto-setting (.yma) file
 * names from the print and job records. SelectionInputsOf reduces the two records to selection
 * inputs, and the three name functions map those inputs to names. YMSelectLutFile and
 * YMSelectCalibrationFile then write a directory plus the chosen name into the fixed path fields
 * of YMPrintParam. Job is a compact job description that Fill turns into the records.
 */
#include "colourfiles/file_selection.h"

#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace rasterprep {
namespace {

// Field order matters: the exhaustive test builds Job positionally, so reordering fields would
// feed the wrong values.
struct Job {
    bool white = false;
    int code = 1;
    int blackOff = 0;
    int x = 0;
    int y = 0;
    int extra = 0;
    int roll = 0;
    int natural = 0;
    int nonBleed = 0;
};

// Both records are zeroed first, so every field Job does not set is 0 in each case.
void Fill(const Job& j, YMPrintParam& print, YMJobParam& job) {
    print = {};
    job = {};
    print.white.whiteUsed = j.white ? 1 : 0;
    print.white.inkSetCode = j.code;
    print.blackOff = j.blackOff;
    print.resolution.xMode = j.x;
    print.resolution.yMode = j.y;
    job.extraInk = j.extra;
    job.withRoll = j.roll;
    print.naturalColor = j.natural;
    print.white.nonBleed = j.nonBleed;
}

struct SelectionCase {
    Job job;
    const char* calibration;
    const char* lut;
    const char* autoSetting;
};

TEST(FileSelection, ChoosesTheFilesOfTheJob) {
    // In these rows, x 3 brings in the HR names, and with it y 0 adds HR06 and y 4 adds HR09.
    // White code 3, or code 1 with black off, selects the WCMY_OFF files. Roll 2, natural and
    // nonBleed change the names of some groups only.
    const SelectionCase cases[] = {
        {{.x = 3, .y = 4, .extra = 1}, "QZK8nC_HR09_SPSP.ymc", "QZK8nN_HR_SPCO.ymr", "QZK8n_HR.yma"},
        {{.white = true, .code = 3, .x = 3, .y = 3}, "QZK8nN_HR_WCMY_OFF.ymc",
         "QZK8nN_HR_WCMY_OFF.ymr", "QZK8n_HR_W.yma"},
        {{.white = true, .code = 2, .blackOff = 1, .x = 0}, "QZK8nN_WCMYK.ymc", "QZK8nN_WCMYK.ymr",
         "QZK8n.yma"},
        {{.white = true, .code = 1, .blackOff = 1, .x = 3, .y = 0}, "QZK8nN_HR_WCMY_OFF.ymc",
         "QZK8nN_HR_WCMY_OFF.ymr", "QZK8n_HR_W.yma"},
        {{.white = true, .code = 2, .x = 3, .y = 3, .extra = 1, .roll = 2, .natural = 1},
         "QZK8nN_HR_WSPCMYK_DTF.ymc", "QZK8nN_HR_WSPCMYK_NATURAL_DTF.ymr", "QZK8n_HR_WCMYK.yma"},
        {{.white = true, .code = 2, .x = 3, .y = 3, .extra = 4, .nonBleed = 1},
         "QZK8nN_HR_WSPCMYK.ymc", "QZK8nN_HR_WSPCMYK_NONBLEED.ymr", "QZK8n_HR_WCMYK.yma"},
        {{.white = true, .code = 1, .x = 3, .y = 3, .extra = 1, .roll = 2, .nonBleed = 1},
         "QZK8nN_HR_WSPCMY.ymc", "QZK8nN_HR_WSPCMY_NONBLEED.ymr", "QZK8n_HR_W.yma"},
        {{.white = true, .code = 2, .x = 3, .y = 0, .extra = 3}, "QZK8nN_HR06_WCMYK.ymc",
         "QZK8nN_HR_WCMYK.ymr", "QZK8n_HR_WCMYK.yma"},
        {{.white = true, .code = 2, .x = 3, .y = 4, .extra = 2}, "QZK8nN_HR09_WFLCMYK.ymc",
         "QZK8nN_HR_WFLCMYK.ymr", "QZK8n_HR_WCMYK.yma"},
        {{.white = true, .code = 2, .x = 3, .y = 3, .roll = 2}, "QZK8nN_HR_WCMYK_DTF.ymc",
         "QZK8nN_HR_WCMYK.ymr", "QZK8n_HR_WCMYK.yma"},
        {{.x = 4, .y = 4, .extra = 2}, "QZK8nC_SP.ymc", "QZK8nN_CO.ymr", "QZK8n.yma"},
        {{.x = 3, .y = 3, .extra = 1, .natural = 1}, "QZK8nC_HR_SPSP.ymc",
         "QZK8nN_HR_SPCO_NATURAL.ymr", "QZK8n_HR.yma"},
        // Roll, natural and non-bleed rows of the other groups.
        {{.white = true, .code = 2, .x = 3, .y = 3, .extra = 1, .natural = 1, .nonBleed = 1},
         "QZK8nN_HR_WSPCMYK.ymc", "QZK8nN_HR_WSPCMYK_NATURAL_NONBLEED.ymr", "QZK8n_HR_WCMYK.yma"},
        {{.white = true, .code = 1, .x = 3, .y = 0, .extra = 2}, "QZK8nN_HR06_WFLCMY.ymc",
         "QZK8nN_HR_WFLCMY.ymr", "QZK8n_HR_W.yma"},
        {{.x = 3, .y = 0, .extra = 3}, "QZK8nC_HR06_SP.ymc", "QZK8nN_HR_CO.ymr", "QZK8n_HR.yma"},
    };
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.calibration);
        YMPrintParam print;
        YMJobParam job;
        Fill(c.job, print, job);
        const FileSelectionInputs in = SelectionInputsOf(print, job);
        EXPECT_EQ(CalibrationFileName(in), c.calibration);
        EXPECT_EQ(LutFileName(in), c.lut);
        EXPECT_EQ(AutoSettingFileName(in), c.autoSetting);
    }
}

// Every row of both tables is reachable and every combination finds a row:
// 34 calibration and 23 lookup-table names, none empty.
TEST(FileSelection, EveryRowIsChosenBySomeJob) {
    std::set<std::string> calibration, lut, autoSetting;
    // 2*3*2*2*3*5*2*2*2 = 2880 combinations. Every name produced is collected into sets to count
    // the distinct ones.
    for (bool white : {false, true})
        for (int code : {1, 2, 3})
            for (int blackOff : {0, 1})
                for (int x : {0, 3})
                    for (int y : {0, 3, 4})
                        for (int extra = 0; extra <= 4; ++extra)
                            for (int roll : {0, 2})
                                for (int natural : {0, 1})
                                    for (int nonBleed : {0, 1}) {
                                        YMPrintParam print;
                                        YMJobParam job;
                                        // Positional initialisation in Job's declared field order,
                                        // from white through nonBleed.
                                        Fill({white, code, blackOff, x, y, extra, roll, natural,
                                              nonBleed},
                                             print, job);
                                        const auto in = SelectionInputsOf(print, job);
                                        calibration.insert(std::string(CalibrationFileName(in)));
                                        lut.insert(std::string(LutFileName(in)));
                                        autoSetting.insert(std::string(AutoSettingFileName(in)));
                                    }
    EXPECT_EQ(calibration.size(), 34u);
    EXPECT_EQ(lut.size(), 23u);
    EXPECT_EQ(autoSetting.size(), 4u);
    // Only calibration and lookup-table names are checked for an empty name; auto-setting names
    // are only counted.
    EXPECT_EQ(calibration.count(""), 0u);
    EXPECT_EQ(lut.count(""), 0u);
}

TEST(FileSelection, SelectWritesDirectoryAndNameAsTheyAre) {
    YMPrintParam print;
    YMJobParam job;
    Fill({.white = true, .code = 2, .x = 3, .y = 3, .roll = 2}, print, job);
    // Fills the whole field with 'q', so any byte the call leaves behind would show.
    std::memset(print.lutPath, 'q', sizeof print.lutPath);
    ASSERT_EQ(YMSelectLutFile("/d/Dir/", print, job), 0);
    EXPECT_STREQ(print.lutPath, "/d/Dir/QZK8nN_HR_WCMYK.ymr");
    // The rest of the field is cleared.
    EXPECT_EQ(print.lutPath[sizeof print.lutPath - 1], '\0');
    // An empty directory gives the bare file name. Directory text is used as given, with no
    // separator added.
    ASSERT_EQ(YMSelectCalibrationFile("", print, job), 0);
    EXPECT_STREQ(print.calibrationPath, "QZK8nN_HR_WCMYK_DTF.ymc");
}

TEST(FileSelection, APathLongerThanItsFieldIsRefusedUncut) {
    YMPrintParam print;
    YMJobParam job;
    Fill({}, print, job);  // "QZK8nN_CO.ymr", 13 characters
    std::strcpy(print.lutPath, "before");
    // With the 13-character name, 246 directory characters make a 259-character path, which is
    // written. One more, 260 characters, is refused with kErrAutoSettingOpen and the field keeps
    // "before".
    const std::string fits(259 - 13, 'd');
    const std::string tooLong(260 - 13, 'd');
    EXPECT_EQ(YMSelectLutFile(tooLong.c_str(), print, job), kErrAutoSettingOpen);
    EXPECT_STREQ(print.lutPath, "before");
    ASSERT_EQ(YMSelectLutFile(fits.c_str(), print, job), 0);
    EXPECT_EQ(std::string(print.lutPath), fits + "QZK8nN_CO.ymr");
}

}  // namespace
}  // namespace rasterprep
