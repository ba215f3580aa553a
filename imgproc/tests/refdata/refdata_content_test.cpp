// The reference set read back through the image library: the files the
// colour-file selection chooses exist and open, and their content has the
// values and properties the set is built to have.
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "colourfiles/calibration.h"
#include "colourfiles/file_selection.h"
#include "colourfiles/gamma_file.h"
#include "envhelpers/envhelpers.h"
#include "imgproc/rasterprep_codes.h"
#include "lut/color_lut.h"
#include "lut/foldins.h"
#include "lut/lut_lookup.h"
#include "platform/root.h"
#include "platform_testing/temp_root.h"
#include "records/ink_kinds.h"
#include "refdata/refdata.h"

namespace qzdata {
namespace {

using namespace rasterprep;

// Reads a little-endian 16-bit value, low byte first. For example, bytes 0x40, 0x73 give 0x7340 =
// 29504.
std::uint16_t Le16(const Bytes& b, std::size_t offset) {
    return static_cast<std::uint16_t>(b[offset] | b[offset + 1] << 8);
}

// True when any part occurs in s; false for an empty list.
bool Contains(const std::string& s, std::initializer_list<const char*> parts) {
    for (const char* p : parts) {
        if (s.find(p) != std::string::npos) return true;
    }
    return false;
}

class RefDataContent : public ::testing::Test {
protected:
    // Builds the reference set, indexes it by name and installs it in the driver directory.
    // InstallFiles returns an empty string on success, or a message that the assert prints.
    void SetUp() override {
        files_ = BuildReferenceSet();
        // byName_ points into files_, so files_ must not change after this loop.
        for (const RefFile& f : files_) byName_[f.name] = &f.bytes;
        ASSERT_EQ(InstallFiles(qz::OsPathA(envhelpers::GetDriverDirA()), files_), "");
    }

    // at() throws for a name that is not in the set.
    const Bytes& File(const std::string& name) { return *byName_.at(name); }

    // Skips the 116-byte header and copies the rest as 16-bit values in host byte order. A
    // trailing odd byte is dropped by the division by 2.
    std::vector<std::uint16_t> LutValues(const std::string& name) {
        const Bytes& b = File(name);
        std::vector<std::uint16_t> values((b.size() - 116) / 2);
        std::memcpy(values.data(), b.data() + 116, values.size() * 2);
        return values;
    }

    qz::testing::TempRoot root_;
    std::vector<RefFile> files_;
    std::map<std::string, const Bytes*> byName_;
};

// A lookup file, the extra-ink kind and white flag given to the open, one RGB input, and the value
// expected on each plane.
struct SpotCase {
    const char* name;
    std::int32_t extraInk;
    std::int32_t white;
    std::uint8_t rgb[3];
    std::vector<std::uint16_t> expected;
};

TEST_F(RefDataContent, LookupTableSpotValues) {
    // The length of expected is the plane count passed to the open: 5 for WCMYK, 7 for WSPCMYK and
    // 4 for CO.
    const SpotCase cases[] = {
        {"QZK8nN_HR_WCMYK.ymr", 0, 1, {0, 0, 0}, {4080, 2048, 2048, 2048, 2040}},
        {"QZK8nN_HR_WCMYK.ymr", 0, 1, {128, 128, 128}, {432, 1824, 1824, 1824, 3864}},
        {"QZK8nN_HR_WCMYK.ymr", 0, 1, {255, 255, 255}, {0, 0, 0, 0, 4080}},
        {"QZK8nN_HR_WCMY.ymr", 0, 1, {128, 0, 0}, {0, 2048, 0, 2048, 2048}},
        {"QZK8nN_HR_WSPCMYK.ymr", 1, 1, {255, 0, 0}, {0, 3072, 0, 3072, 2032, 0, 4080}},
        {"QZK8nN_HR_CO.ymr", 0, 0, {0, 160, 64}, {96, 3008, 4032, 1472}},
    };
    for (const SpotCase& c : cases) {
        SCOPED_TRACE(c.name);
        YMPrintParam print{};
        YMJobParam job{};
        job.extraInk = c.extraInk;
        print.white.whiteUsed = c.white;
        std::strcpy(print.lutPath, (envhelpers::GetDriverDirA() + c.name).c_str());
        const int n = static_cast<int>(c.expected.size());
        // Starts at 1, so the assert shows that the open actually wrote 0.
        int error = 1;
        YMColorLutHandle* handle = OpenYMColorLut(print, job, n, &error);
        ASSERT_EQ(error, 0);
        std::vector<std::uint16_t> out(n);
        // One pointer per plane, each into out, so the single pixel looked up lands in out.
        std::vector<std::uint16_t*> lines;
        for (auto& v : out) lines.push_back(&v);
        ASSERT_EQ(YMLutLookupLine(handle->table.get(), c.rgb, lines.data(), 1, 0), 0);
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(CloseYMColorLut(handle), 0);
    }
}

TEST_F(RefDataContent, CurveSpotValues) {
    // Offsets are the 116-byte header, then 512-byte blocks of 16-bit entries: 116 + 6·512 + 2·128
    // is entry 128 of block 6.
    EXPECT_EQ(Le16(File("QZK8nC_SP.ymc"), 116 + 2 * 128), 29504);         // cyan
    EXPECT_EQ(Le16(File("QZK8nN_WCMYK.ymc"), 116 + 6 * 512 + 2 * 128), 40928);  // W2
    EXPECT_EQ(Le16(File("QZK8nN.ymia"), 116 + 4 * 512 + 2 * 64), 128);    // T4
    EXPECT_EQ(Le16(File("QZK8nN.ymia"), 116 + 4 * 512 + 2 * 128), 512);
    EXPECT_EQ(Le16(File("QZK8nN.ymia"), 116 + 4 * 512 + 2 * 200), 944);
    EXPECT_EQ(Le16(File("QZK8nN.ymia"), 116 + 1 * 512 + 2 * 100), 388);   // T1, 96.5 rounds up
    // Entry 100 of block 0 is 4 × 100 = 400.
    EXPECT_EQ(Le16(File("QZK8nN.ymia"), 116 + 2 * 100), 400);             // T0 = 4 i
    EXPECT_EQ(Le16(File("QZK8n.ymcp"), 116 + 3 * 512 + 2 * 128), 675);    // T4
    EXPECT_EQ(Le16(File("QZK8n.ymcp"), 116 + 2 * 128), 549);              // T1
    EXPECT_EQ(Le16(File("QZK8n.ymcp"), 116 + 3 * 512 + 2 * 1), 37);
}

// Every contrast and saturation level reads back through the image library:
// the blended curves keep black and full ink where they are, never fall, and
// lift (saturation) or steepen (contrast) more as the level rises.
TEST_F(RefDataContent, AdjustmentCurvesReadBackAtEveryLevel) {
    const std::string improve = std::string(envhelpers::GetDriverDirA()) + "QZK8nN.ymia";
    ToneCurve previousChroma{};
    ToneCurve previousImprove{};
    // previousImprove and previousChroma hold the last level's curves; they are compared only from
    // level 2 on.
    for (int level = 1; level <= 40; ++level) {
        SCOPED_TRACE(level);
        int error = 0;
        const std::unique_ptr<ToneCurve> contrast = ReadYMImproveFile(improve.c_str(), level, &error);
        ASSERT_NE(contrast, nullptr);
        EXPECT_EQ(error, 0);
        ToneCurve chroma{};
        ASSERT_EQ(ReadYMChromaFile(chroma, level), 0);

        // 1020 = 4 × 255, the full-ink end of both curves; the contrast curve's start is not
        // checked.
        EXPECT_EQ((*contrast)[255], 1020);
        EXPECT_EQ(chroma[0], 0);
        EXPECT_EQ(chroma[255], 1020);
        for (std::size_t i = 1; i < 256; ++i) {
            EXPECT_LE((*contrast)[i - 1], (*contrast)[i]) << i;
            EXPECT_LE(chroma[i - 1], chroma[i]) << i;
        }
        if (level > 1) {
            // Contrast must fall at 64 and rise at 192 as the level climbs, so it steepens;
            // saturation must rise at 128.
            EXPECT_LE((*contrast)[64], previousImprove[64]);
            EXPECT_GE((*contrast)[192], previousImprove[192]);
            EXPECT_GE(chroma[128], previousChroma[128]);
        }
        previousImprove = *contrast;
        previousChroma = chroma;
    }
    // After the loop these hold level 40, which matches the T4 values checked in CurveSpotValues:
    // 128 at entry 64 of the improve file and 675 at entry 128 of the saturation file.
    EXPECT_EQ(previousImprove[64], 128);  // level 40 is T4
    EXPECT_EQ(previousChroma[128], 675);
}

TEST_F(RefDataContent, LookupTablesStayInRangeAndBehaveAlongTheGreys) {
    for (const RefFile& f : files_) {
        if (f.name.size() < 4 || f.name.substr(f.name.size() - 4) != ".ymr") continue;
        SCOPED_TRACE(f.name);
        const std::vector<std::uint16_t> grid = LutValues(f.name);
        // Each grid point holds n plane values, and the grid has 4913 points.
        const int n = static_cast<int>(grid.size() / 4913);
        // "_W" in the name marks a file with a white plane, taken as the last plane; the first n −
        // 1 planes are then colour.
        const bool white = f.name.find("_W") != std::string::npos;
        const int colour = n - (white ? 1 : 0);
        for (std::uint16_t v : grid) ASSERT_LE(v, 4080);
        // No colour ink at white.
        const std::size_t whitePoint = static_cast<std::size_t>(4912) * n;
        for (int c = 0; c < colour; ++c) EXPECT_EQ(grid[whitePoint + c], 0) << c;
        // Black and the total colour ink never fall as the grey darkens.
        std::uint16_t previous[7] = {};
        int previousTotal = -1;
        // Walks the grey from 255 down to 0. Plane 0, checked as black, and the sum of the colour
        // planes must never decrease as the grey darkens.
        for (int v = 255; v >= 0; --v) {
            const std::uint8_t rgb[3] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v),
                                         static_cast<std::uint8_t>(v)};
            std::uint16_t out[7] = {};
            YMLutInterpolate(rgb, out, grid.data(), n);
            int total = 0;
            for (int c = 0; c < colour; ++c) total += out[c];
            if (v < 255) {
                ASSERT_GE(out[0], previous[0]) << "black at grey " << v;
                ASSERT_GE(total, previousTotal) << "total at grey " << v;
            }
            std::copy(out, out + 7, previous);
            previousTotal = total;
        }
    }
}

TEST_F(RefDataContent, CurvesRunFromNoInkToFullInkAndNeverFall) {
    for (const RefFile& f : files_) {
        if (f.name.size() < 4 || f.name.substr(f.name.size() - 4) != ".ymc") continue;
        SCOPED_TRACE(f.name);
        // Each block is 256 little-endian 16-bit entries; a trailing partial block is not checked.
        const std::size_t blocks = (f.bytes.size() - 116) / 512;
        for (std::size_t block = 0; block < blocks; ++block) {
            const std::size_t base = 116 + 512 * block;
            EXPECT_EQ(Le16(f.bytes, base), 0);
            // Each block's last entry, at byte 510, must be 65280, which is 255 × 256.
            EXPECT_EQ(Le16(f.bytes, base + 510), 65280);
            for (int i = 1; i < 256; ++i) {
                ASSERT_GE(Le16(f.bytes, base + 2 * i), Le16(f.bytes, base + 2 * (i - 1)))
                    << "block " << block << " entry " << i;
            }
        }
    }
}

TEST_F(RefDataContent, GammaLineFiveIsExactlyOne) {
    GammaTable gamma{};
    ASSERT_EQ(ReadGammaFile(envhelpers::GetDriverDirA() + "QZK8n.ymcb", gamma), 0);
    // 0.75, 1.0 and 1.25 are exact in binary floating point, so exact equality is sound here.
    EXPECT_EQ(gamma[5], 1.0);
    EXPECT_EQ(gamma[0], 0.75);
    EXPECT_EQ(gamma[10], 1.25);
}

// Every job the driver can describe finds its files in the set, every file
// is chosen by some job, and the files open unless the job asks for two
// extra inks from a file made for four channels.
TEST_F(RefDataContent, EverySelectionOpensOrFailsAsItsLayoutSays) {
    // Only the calibration, lookup and auto-setting files take part; every one of them must be
    // chosen at least once.
    std::set<std::string> setNames;
    for (const RefFile& f : files_) {
        const std::string ext = f.name.substr(f.name.rfind('.'));
        if (ext == ".ymc" || ext == ".ymr" || ext == ".yma") setNames.insert(f.name);
    }
    std::set<std::string> chosen;
    std::map<std::tuple<std::string, int, int>, int> calibrationResults;
    std::map<std::tuple<std::string, int, int, int>, int> lutResults;
    const std::string dir = envhelpers::GetDriverDirA();
    const int balance[6] = {};

    // 2 × 3 × 2 × 2 × 3 × 5 × 2 × 2 × 2 = 2880 combinations. Every chosen name must exist in the
    // set.
    for (int white : {0, 1})
        for (int code : {1, 2, 3})
            for (int blackOff : {0, 1})
                for (int x : {0, 3})
                    for (int y : {0, 4, 3})
                        for (int extra = 0; extra <= 4; ++extra)
                            for (int roll : {0, 2})
                                for (int natural : {0, 1})
                                    for (int nonBleed : {0, 1}) {
        YMPrintParam print{};
        YMJobParam job{};
        print.white.whiteUsed = white;
        print.white.inkSetCode = code;
        print.blackOff = blackOff;
        print.resolution = {x, y};
        job.extraInk = extra;
        job.withRoll = roll;
        print.naturalColor = natural;
        print.white.nonBleed = nonBleed;
        const FileSelectionInputs in = SelectionInputsOf(print, job);
        const std::string ymc(CalibrationFileName(in));
        const std::string ymr(LutFileName(in));
        const std::string yma(AutoSettingFileName(in));
        for (const std::string& name : {ymc, ymr, yma}) {
            ASSERT_EQ(setNames.count(name), 1u) << name;
            chosen.insert(name);
        }

        // Kinds with extra channels open with 6 inks, the others with 4.
        const int inks = HasExtraChannels(extra) ? 6 : 4;
        // 1 is a placeholder. Each file, ink count and white flag is opened only the first time it
        // appears, and later combinations reuse the stored error.
        auto [calibration, newCalibration] = calibrationResults.try_emplace({ymc, inks, white}, 1);
        if (newCalibration) {
            int error = 1;
            YMCalibration* set = OpenYMCalibration((dir + ymc).c_str(), inks, balance, white, 20,
                                                   0, 0, 0, &error);
            FreeYMCalibration(set);
            calibration->second = error;
        }
        // The white plane, when used, is added to the ink planes.
        const int planes = inks + white;
        auto [lut, newLut] = lutResults.try_emplace({ymr, planes, extra, white}, 1);
        if (newLut) {
            std::strcpy(print.lutPath, (dir + ymr).c_str());
            int error = 1;
            CloseYMColorLut(OpenYMColorLut(print, job, planes, &error));
            lut->second = error;
        }

        // Kinds 0 and 3 ask for no extra channels, so any file opens for them. Otherwise the
        // chosen file must carry an extra row, which its name's marker shows, or the open fails
        // with the named code.
        const bool plain = extra == 0 || extra == 3;
        const bool calibrationRowHasExtra = Contains(ymc, {"FLSP", "SPSP", "WFL", "WSP"});
        const bool lutRowHasExtra = Contains(ymr, {"FLCO", "SPCO", "WFL", "WSP"});
        SCOPED_TRACE(testing::Message() << ymc << " " << ymr << " extra " << extra);
        EXPECT_EQ(calibration->second, plain || calibrationRowHasExtra ? 0 : kErrCalibrationContent);
        EXPECT_EQ(lut->second, plain || lutRowHasExtra ? 0 : kErrLutHeader);
    }
    // Every file in the set is chosen by some combination, and every chosen name must be in the
    // set.
    EXPECT_EQ(chosen, setNames);
}

}  // namespace
}  // namespace qzdata
