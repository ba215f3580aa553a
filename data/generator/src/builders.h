// The content of each kind of file in the reference set.
#pragma once

#include <cstdint>
#include <string_view>

#include "dataformats/dataformats.h"

namespace qzdata {

// ---- Calibration files ------------------------------------------------------
struct CalibrationSpec {
    std::string_view name;
    std::int32_t version;  // 6 colour only, 10 with five white curves
    int inks;              // 4, or 6 for the special-ink rows
    int hrSteepening;      // added to each ink's curve factor: 0, or 4 / 6 / 8 for HR06 / HR09 / HR
};
// Ink curve c (file order cyan, magenta, yellow, black, extra 1, extra 2).
Curve256 InkCurve(int ink, int hrSteepening);
// White curve of the level 10 k (k = 0..4).
Curve256 WhiteCurve(int k);
Bytes BuildCalibration(const CalibrationSpec& def);

// ---- Lookup tables ----------------------------------------------------------
enum class BlackRule { Curve, Background };  // CO / CMYK names, CMY names
enum class ExtraRule { None, Sp, Fl };
enum class WhiteRule { None, Cmyk, Cmy, Dtf };

struct LutSpec {
    std::string_view name;
    std::int32_t kind;
    BlackRule black;
    ExtraRule extra;
    WhiteRule white;
    bool natural;
    bool nonBleed;
};
int LutChannels(const LutSpec& def);
Bytes BuildLut(const LutSpec& def);

// ---- White tables -------------------------------------------------------------
enum class WhiteTableVariant { Plain, Hr, HrEco };  // "QZK8n", "QZK8n_HR", "QZK8n_HR_ECO"
// The table of file level `level` (1 to 9).
Bytes BuildWhiteTable(WhiteTableVariant variant, int level);

// ---- The other files --------------------------------------------------------
Bytes BuildGamma();
Bytes BuildImprove();
Bytes BuildChroma();
Bytes BuildInkCurves();
// The platen list "QZK8n.ympi".
Bytes BuildPlatenList();
// The transparent-colour list "QZK8n.ymt".
Bytes BuildColourList();
// The halftone table of the colour-only blocks, or of blocks with white.
Bytes BuildBH13Table(bool withWhite);

}  // namespace qzdata
