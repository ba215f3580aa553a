// The files of the reference set, listed here with their layouts. The list is
// the set's own: it names every file the colour-file selection can choose,
// but is not derived from it, so a selection fault shows as a missing file.
#include <array>

#include "builders.h"
#include "refdata/refdata.h"

namespace qzdata {

namespace {

// One auto-setting file: its name and the two ink limits placed in its record; the rest of the
// record comes from the AutoSettingValues defaults.
struct AutoSettingSpec {
    std::string_view name;
    // Copied unchanged into the record; the HR rows use lower limits than QZK8n.yma.
    std::int32_t baseInkLimit;
    // Copied into fixedPairInkLimit; in every row it is at most baseInkLimit.
    std::int32_t fixedPairInkLimit;
};

// Four auto-setting files, written in this row order.
constexpr std::array<AutoSettingSpec, 4> kAutoSettingFiles{{
    {"QZK8n.yma", 240, 200},
    {"QZK8n_HR.yma", 200, 180},
    {"QZK8n_HR_WCMYK.yma", 220, 200},
    {"QZK8n_HR_W.yma", 200, 180},
}};

// Version 6 files serve jobs without white, version 10 jobs with white; the
// FL and SP rows carry six ink curves, the others four.
constexpr std::array<CalibrationSpec, 34> kCalibrationFiles{{
    {"QZK8nC_SP.ymc", 6, 4, 0},
    {"QZK8nC_HR06_FLSP.ymc", 6, 6, 4},
    {"QZK8nC_HR06_SPSP.ymc", 6, 6, 4},
    {"QZK8nC_HR06_SP.ymc", 6, 4, 4},
    {"QZK8nC_HR09_FLSP.ymc", 6, 6, 6},
    {"QZK8nC_HR09_SPSP.ymc", 6, 6, 6},
    {"QZK8nC_HR09_SP.ymc", 6, 4, 6},
    {"QZK8nC_HR_FLSP.ymc", 6, 6, 8},
    {"QZK8nC_HR_SPSP.ymc", 6, 6, 8},
    {"QZK8nC_HR_SP.ymc", 6, 4, 8},
    {"QZK8nN_WCMYK.ymc", 10, 4, 0},
    {"QZK8nN_HR06_WFLCMYK.ymc", 10, 6, 4},
    {"QZK8nN_HR06_WSPCMYK.ymc", 10, 6, 4},
    {"QZK8nN_HR06_WCMYK.ymc", 10, 4, 4},
    {"QZK8nN_HR09_WFLCMYK.ymc", 10, 6, 6},
    {"QZK8nN_HR09_WSPCMYK.ymc", 10, 6, 6},
    {"QZK8nN_HR09_WCMYK.ymc", 10, 4, 6},
    {"QZK8nN_HR_WFLCMYK.ymc", 10, 6, 8},
    {"QZK8nN_HR_WSPCMYK_DTF.ymc", 10, 6, 8},
    {"QZK8nN_HR_WSPCMYK.ymc", 10, 6, 8},
    {"QZK8nN_HR_WCMYK_DTF.ymc", 10, 4, 8},
    {"QZK8nN_HR_WCMYK.ymc", 10, 4, 8},
    {"QZK8nN_WCMY_OFF.ymc", 10, 4, 0},
    {"QZK8nN_HR_WCMY_OFF.ymc", 10, 4, 8},
    {"QZK8nN_WCMY.ymc", 10, 4, 0},
    {"QZK8nN_HR06_WFLCMY.ymc", 10, 6, 4},
    {"QZK8nN_HR06_WSPCMY.ymc", 10, 6, 4},
    {"QZK8nN_HR06_WCMY.ymc", 10, 4, 4},
    {"QZK8nN_HR09_WFLCMY.ymc", 10, 6, 6},
    {"QZK8nN_HR09_WSPCMY.ymc", 10, 6, 6},
    {"QZK8nN_HR09_WCMY.ymc", 10, 4, 6},
    {"QZK8nN_HR_WFLCMY.ymc", 10, 6, 8},
    {"QZK8nN_HR_WSPCMY.ymc", 10, 6, 8},
    {"QZK8nN_HR_WCMY.ymc", 10, 4, 8},
}};

// Short names keep each LUT row on one line: K adds black from the grey part, while BG takes the
// grey out of c, m and y with no black.
constexpr BlackRule K = BlackRule::Curve;
constexpr BlackRule BG = BlackRule::Background;

// Kind 2 colour, 3 white, 4 two extra inks, 5 both.
constexpr std::array<LutSpec, 23> kLutFiles{{
    {"QZK8nN_CO.ymr", 2, K, ExtraRule::None, WhiteRule::None, false, false},
    {"QZK8nN_HR_FLCO.ymr", 4, K, ExtraRule::Fl, WhiteRule::None, false, false},
    {"QZK8nN_HR_SPCO_NATURAL.ymr", 4, K, ExtraRule::Sp, WhiteRule::None, true, false},
    {"QZK8nN_HR_SPCO.ymr", 4, K, ExtraRule::Sp, WhiteRule::None, false, false},
    {"QZK8nN_HR_CO.ymr", 2, K, ExtraRule::None, WhiteRule::None, false, false},
    {"QZK8nN_WCMYK.ymr", 3, K, ExtraRule::None, WhiteRule::Cmyk, false, false},
    {"QZK8nN_HR_WFLCMYK.ymr", 5, K, ExtraRule::Fl, WhiteRule::Cmyk, false, false},
    {"QZK8nN_HR_WSPCMYK_DTF.ymr", 5, K, ExtraRule::Sp, WhiteRule::Dtf, false, false},
    {"QZK8nN_HR_WSPCMYK_NONBLEED.ymr", 5, K, ExtraRule::Sp, WhiteRule::Cmyk, false, true},
    {"QZK8nN_HR_WSPCMYK.ymr", 5, K, ExtraRule::Sp, WhiteRule::Cmyk, false, false},
    {"QZK8nN_HR_WSPCMYK_NATURAL_DTF.ymr", 5, K, ExtraRule::Sp, WhiteRule::Dtf, true, false},
    {"QZK8nN_HR_WSPCMYK_NATURAL_NONBLEED.ymr", 5, K, ExtraRule::Sp, WhiteRule::Cmyk, true, true},
    {"QZK8nN_HR_WSPCMYK_NATURAL.ymr", 5, K, ExtraRule::Sp, WhiteRule::Cmyk, true, false},
    {"QZK8nN_HR_WCMYK.ymr", 3, K, ExtraRule::None, WhiteRule::Cmyk, false, false},
    {"QZK8nN_WCMY_OFF.ymr", 3, BG, ExtraRule::None, WhiteRule::Cmy, false, false},
    {"QZK8nN_HR_WCMY_OFF.ymr", 3, BG, ExtraRule::None, WhiteRule::Cmy, false, false},
    {"QZK8nN_WCMY.ymr", 3, BG, ExtraRule::None, WhiteRule::Cmy, false, false},
    {"QZK8nN_HR_WFLCMY.ymr", 5, BG, ExtraRule::Fl, WhiteRule::Cmy, false, false},
    {"QZK8nN_HR_WSPCMY_NONBLEED.ymr", 5, BG, ExtraRule::Sp, WhiteRule::Cmy, false, true},
    {"QZK8nN_HR_WSPCMY.ymr", 5, BG, ExtraRule::Sp, WhiteRule::Cmy, false, false},
    {"QZK8nN_HR_WSPCMY_NATURAL_NONBLEED.ymr", 5, BG, ExtraRule::Sp, WhiteRule::Cmy, true, true},
    {"QZK8nN_HR_WSPCMY_NATURAL.ymr", 5, BG, ExtraRule::Sp, WhiteRule::Cmy, true, false},
    {"QZK8nN_HR_WCMY.ymr", 3, BG, ExtraRule::None, WhiteRule::Cmy, false, false},
}};

// The white table files: levels 5 to 9 plain and HR, 1 to 9 HR eco.
struct WhiteTableFamily {
    // Start of each file name; ".ymw" and the level follow, as in "QZK8n_HR.ymw5".
    std::string_view prefix;
    // Picks the table content passed to BuildWhiteTable for every level.
    WhiteTableVariant variant;
    // Lowest level written; each family runs up to level 9, so 5 gives five files and 1 gives
    // nine.
    int firstLevel;
};

// Three families giving 5 + 5 + 9 = 19 white tables.
constexpr std::array<WhiteTableFamily, 3> kWhiteTableFiles{{
    {"QZK8n", WhiteTableVariant::Plain, 5},
    {"QZK8n_HR", WhiteTableVariant::Hr, 5},
    {"QZK8n_HR_ECO", WhiteTableVariant::HrEco, 1},
}};

// Only the two limits are set; the version and curves keep the AutoSettingValues defaults.
Bytes BuildAutoSetting(const AutoSettingSpec& def) {
    AutoSettingValues values;  // every curve value 1.0
    values.baseInkLimit = def.baseInkLimit;
    values.fixedPairInkLimit = def.fixedPairInkLimit;
    return AutoSettingFileBytes(values);
}

}  // namespace

// Returns 89 files (4 auto-setting, 34 calibration, 23 lookup tables, 9 single files and 19 white
// tables) in this exact push order, which ListText, ManifestText and InstallFiles all follow.
std::vector<RefFile> BuildReferenceSet() {
    std::vector<RefFile> files;
    for (const AutoSettingSpec& def : kAutoSettingFiles) {
        files.push_back({std::string(def.name), BuildAutoSetting(def)});
    }
    for (const CalibrationSpec& def : kCalibrationFiles) {
        // Each calibration row yields one .ymc file with one curve per ink, plus five white curves
        // when the version is 10.
        files.push_back({std::string(def.name), BuildCalibration(def)});
    }
    for (const LutSpec& def : kLutFiles) {
        // Each LUT row yields one .ymr file separated by that row's rules.
        files.push_back({std::string(def.name), BuildLut(def)});
    }
    // The single files follow the tables; each builder is called once per file, even where two
    // files share content.
    files.push_back({"QZK8n.ymcb", BuildGamma()});
    files.push_back({"QZK8nN.ymia", BuildImprove()});
    files.push_back({"QZK8n.ymcp", BuildChroma()});
    // QZK8n.ymf and QZK8n_W.ymf come from the same builder and so get identical bytes.
    files.push_back({"QZK8n.ymf", BuildInkCurves()});
    files.push_back({"QZK8n_W.ymf", BuildInkCurves()});
    files.push_back({"QZK8n.ympi", BuildPlatenList()});
    files.push_back({"QZK8n.ymt", BuildColourList()});
    // The colour-only table keeps the higher large and medium thresholds; the table with white
    // gets the lowered ones.
    files.push_back({"QZK8n_HR_CO.ymbh", BuildBH13Table(false)});
    files.push_back({"QZK8n_HR_WCMYK.ymbh", BuildBH13Table(true)});
    // White tables come last, family by family and level upward: QZK8n.ymw5 to .ymw9,
    // QZK8n_HR.ymw5 to .ymw9, then QZK8n_HR_ECO.ymw1 to .ymw9.
    for (const WhiteTableFamily& family : kWhiteTableFiles) {
        for (int level = family.firstLevel; level <= 9; ++level) {
            files.push_back({std::string(family.prefix) + ".ymw" + std::to_string(level),
                             BuildWhiteTable(family.variant, level)});
        }
    }
    return files;
}

}  // namespace qzdata
