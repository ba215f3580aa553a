// OEMDEV: the driver's private part of the device mode, a 2576-byte block
// that the print system stores behind the public DEVMODE of every printer and
// document and hands to both Unidrv plug-ins. Its layout is a stored format:
// every offset below is fixed, the three paddings included. Code works on the
// block's bytes: nothing assigns or value-initialises a whole OEMDEV, because
// that would overwrite the paddings, which keep whatever bytes they hold.
//
// Also here: the two sets of defaults, the file-output-port flag, the ink
// choice as the settings page stores it, the developer override block and the
// device-mode service (size, defaults, convert, merge) of both plug-ins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "win/printoem.h"

// ---- Constants ----------------------------------------------------------------
inline constexpr std::uint32_t OEM_SIGNATURE = 0x4D534654;
inline constexpr std::uint32_t OEMDEV_VERSION = 1;
inline constexpr std::uint32_t OEMDEV_SIZE = 2576;
// The developer block's first int32 equals its size when the block is valid.
inline constexpr std::int32_t DEBUG_BLOCK_MARKER = 1784;
// The port of the file-output monitor, compared whole and with case.
inline constexpr char16_t FILE_OUTPUT_PORT_NAME[] = u"QZK8nFPort";

// ---- The block ----------------------------------------------------------------
// Fields named reservedNNN / paddingNNN sit at offset NNN. Reserved fields keep
// the values the defaults give them; no code reads them. The paddings are never
// written. driverUI, docUIParam, pageIndex, pageFlags and userDefault are
// run-time fields of the user-interface plug-in, carried along unchanged here.
struct OEMDEV {
    std::uint32_t dwSize;
    std::uint32_t dwSignature;
    std::uint32_t dwVersion;
    std::uint8_t reserved12[258];
    std::uint8_t padding270[2];
    std::int32_t contrast;              // advanced "Contrast" 0-40
    std::int32_t inkVolume;             // 10 minus the page's "Ink Volume", 0-9
    std::int32_t inkVolumeReset;
    std::int32_t uniDirectional;
    std::int32_t saturation;            // 0-40
    std::int32_t brightness;            // 0-40
    std::int32_t backgroundBlack;
    std::int32_t colorListIndex;
    std::int32_t transparentColor;      // 0x00BBGGRR
    std::int32_t customColor;           // 0x00BBGGRR
    std::int32_t customColorPresent;
    std::int32_t customColorSelected;
    std::int32_t transparentColorOn;
    std::int32_t tolerance;             // "Tolerance" plus 1, 1-51
    std::int32_t chokeWidth;            // 0-10
    std::int32_t mask;                  // 1-5
    std::int32_t highlight;             // 1-13
    std::int32_t passCount;
    std::int32_t maxWhite;
    std::int32_t reserved348;
    std::int32_t noWhite;
    std::int32_t whiteOnly;
    std::int32_t reserved360;
    std::int32_t doublePrinting;        // 0-3
    std::int32_t whiteColorPause;
    std::int32_t whiteColorPauseSpan;   // seconds, 0-60
    std::int32_t twoLayerWhite;
    std::int32_t twoLayerWhiteSpan;     // seconds, 0-60
    std::int32_t colorMultiplePass;
    std::int32_t reserved388;
    std::int32_t outputMode;            // 0 print, 1 make a transfer file, 2 print through one
    char transferPath[260];             // ANSI, NUL-terminated
    std::int32_t balanceCyan;           // -5..5
    std::int32_t balanceMagenta;
    std::int32_t balanceYellow;
    std::int32_t balanceBlack;
    std::int32_t minimumWhiteness;      // 0-6
    std::int32_t reserved676;
    std::int32_t ecoMode;
    std::int32_t blackOnly;
    std::int32_t colorMultiplePassKept;
    std::int32_t highlightKept;
    std::int32_t whiteEnhance;          // 0-24, half steps
    std::int32_t antiblurWidth;         // 0-3
    std::int32_t finishingFluid;        // 0-3
    std::uint8_t padding708[4];
    std::uint64_t driverUI;             // run-time token, never an address here
    std::uint64_t docUIParam;           // run-time token, never an address here
    std::int32_t reserved728;
    std::int32_t resolution;            // 1-4
    std::int32_t platenIndex;           // platen list id is 200 + index
    std::int32_t pageIndex;
    std::int32_t pageFlags;
    std::int32_t userDefault;
    std::int32_t fileOutputPort;        // 1 on the file-output port
    std::int32_t uiLanguage;            // LANGID of the page texts
    std::uint8_t debugBlock[1784];      // developer override block, below
    std::int32_t platenHeightSet;
    std::int32_t platenHeight;          // 0-7
    std::int32_t reserved2552;
    std::int32_t reservedAdvanced2556;
    std::int32_t reservedAdvanced2560;
    std::int32_t reservedAdvanced2564;
    std::int32_t reserved2568;
    std::uint8_t padding2572[4];
};

static_assert(std::is_standard_layout_v<OEMDEV>);
static_assert(sizeof(OEMDEV) == 2576, "OEMDEV is 2576 bytes");
static_assert(offsetof(OEMDEV, dwSize) == 0);
static_assert(offsetof(OEMDEV, dwSignature) == 4);
static_assert(offsetof(OEMDEV, dwVersion) == 8);
static_assert(offsetof(OEMDEV, reserved12) == 12);
static_assert(offsetof(OEMDEV, padding270) == 270);
static_assert(offsetof(OEMDEV, contrast) == 272);
static_assert(offsetof(OEMDEV, inkVolume) == 276);
static_assert(offsetof(OEMDEV, inkVolumeReset) == 280);
static_assert(offsetof(OEMDEV, uniDirectional) == 284);
static_assert(offsetof(OEMDEV, saturation) == 288);
static_assert(offsetof(OEMDEV, brightness) == 292);
static_assert(offsetof(OEMDEV, backgroundBlack) == 296);
static_assert(offsetof(OEMDEV, colorListIndex) == 300);
static_assert(offsetof(OEMDEV, transparentColor) == 304);
static_assert(offsetof(OEMDEV, customColor) == 308);
static_assert(offsetof(OEMDEV, customColorPresent) == 312);
static_assert(offsetof(OEMDEV, customColorSelected) == 316);
static_assert(offsetof(OEMDEV, transparentColorOn) == 320);
static_assert(offsetof(OEMDEV, tolerance) == 324);
static_assert(offsetof(OEMDEV, chokeWidth) == 328);
static_assert(offsetof(OEMDEV, mask) == 332);
static_assert(offsetof(OEMDEV, highlight) == 336);
static_assert(offsetof(OEMDEV, passCount) == 340);
static_assert(offsetof(OEMDEV, maxWhite) == 344);
static_assert(offsetof(OEMDEV, reserved348) == 348);
static_assert(offsetof(OEMDEV, noWhite) == 352);
static_assert(offsetof(OEMDEV, whiteOnly) == 356);
static_assert(offsetof(OEMDEV, reserved360) == 360);
static_assert(offsetof(OEMDEV, doublePrinting) == 364);
static_assert(offsetof(OEMDEV, whiteColorPause) == 368);
static_assert(offsetof(OEMDEV, whiteColorPauseSpan) == 372);
static_assert(offsetof(OEMDEV, twoLayerWhite) == 376);
static_assert(offsetof(OEMDEV, twoLayerWhiteSpan) == 380);
static_assert(offsetof(OEMDEV, colorMultiplePass) == 384);
static_assert(offsetof(OEMDEV, reserved388) == 388);
static_assert(offsetof(OEMDEV, outputMode) == 392);
static_assert(offsetof(OEMDEV, transferPath) == 396);
static_assert(offsetof(OEMDEV, balanceCyan) == 656);
static_assert(offsetof(OEMDEV, balanceMagenta) == 660);
static_assert(offsetof(OEMDEV, balanceYellow) == 664);
static_assert(offsetof(OEMDEV, balanceBlack) == 668);
static_assert(offsetof(OEMDEV, minimumWhiteness) == 672);
static_assert(offsetof(OEMDEV, reserved676) == 676);
static_assert(offsetof(OEMDEV, ecoMode) == 680);
static_assert(offsetof(OEMDEV, blackOnly) == 684);
static_assert(offsetof(OEMDEV, colorMultiplePassKept) == 688);
static_assert(offsetof(OEMDEV, highlightKept) == 692);
static_assert(offsetof(OEMDEV, whiteEnhance) == 696);
static_assert(offsetof(OEMDEV, antiblurWidth) == 700);
static_assert(offsetof(OEMDEV, finishingFluid) == 704);
static_assert(offsetof(OEMDEV, padding708) == 708);
static_assert(offsetof(OEMDEV, driverUI) == 712);
static_assert(offsetof(OEMDEV, docUIParam) == 720);
static_assert(offsetof(OEMDEV, reserved728) == 728);
static_assert(offsetof(OEMDEV, resolution) == 732);
static_assert(offsetof(OEMDEV, platenIndex) == 736);
static_assert(offsetof(OEMDEV, pageIndex) == 740);
static_assert(offsetof(OEMDEV, pageFlags) == 744);
static_assert(offsetof(OEMDEV, userDefault) == 748);
static_assert(offsetof(OEMDEV, fileOutputPort) == 752);
static_assert(offsetof(OEMDEV, uiLanguage) == 756);
static_assert(offsetof(OEMDEV, debugBlock) == 760);
static_assert(offsetof(OEMDEV, platenHeightSet) == 2544);
static_assert(offsetof(OEMDEV, platenHeight) == 2548);
static_assert(offsetof(OEMDEV, reserved2552) == 2552);
static_assert(offsetof(OEMDEV, reservedAdvanced2556) == 2556);
static_assert(offsetof(OEMDEV, reservedAdvanced2560) == 2560);
static_assert(offsetof(OEMDEV, reservedAdvanced2564) == 2564);
static_assert(offsetof(OEMDEV, reserved2568) == 2568);
static_assert(offsetof(OEMDEV, padding2572) == 2572);
// The first 12 bytes are the printer-driver kit's extra header.
static_assert(offsetof(OEMDEV, dwSize) == offsetof(win::OEM_DMEXTRAHEADER, dwSize));
static_assert(offsetof(OEMDEV, dwSignature) == offsetof(win::OEM_DMEXTRAHEADER, dwSignature));
static_assert(offsetof(OEMDEV, dwVersion) == offsetof(win::OEM_DMEXTRAHEADER, dwVersion));

// ---- Defaults -----------------------------------------------------------------
// The user-interface plug-in and the rendering plug-in write the same defaults
// but for White Enhance (0 / 2) and Finishing Fluid (2 / 0).
enum class DefaultsFor { UserInterface, Render };

// Writes the header and every default field by field. The paddings and
// fileOutputPort keep their bytes.
void SetDefaultOEMDev(OEMDEV& dev, DefaultsFor which);

// ---- Ranges ---------------------------------------------------------------------
// The values a field may hold, and what a stored value outside them becomes:
// the one table that the device-mode service, the settings page and the
// rendering plug-in read, so that each brings a value into range alike.
enum class OutOfRange {
    Nearest,  // the nearer end of the range
    Default,  // the field's default: no nearer value means anything
    Flag,     // a check box: any value but 0 reads as 1
    Colour,   // 0x00BBGGRR: the bits above blue are dropped
};

struct OemDevRange {
    const char* name;
    std::int32_t OEMDEV::*field;
    std::int32_t low;
    std::int32_t high;
    OutOfRange fix;
    std::int32_t fallback;  // Default: the value taken; Nearest: what 0 reads as when 0 is outside
};

// The default platen index and colour-list index, taken when the platen list
// or the colour list names no such item.
inline constexpr std::int32_t kDefaultPlatenIndex = 3;
inline constexpr std::int32_t kDefaultColorListIndex = 0;
// A platen's list id is this plus its index.
inline constexpr std::int32_t kPlatenIdBase = 200;

// Every ranged field of the block (not the header, paddings, reserved words,
// texts, run-time fields, the counts written at each save, or the platen and
// colour-list indexes, which the lists' files bound).
const OemDevRange* OemDevRanges(std::size_t& count);
// The row of `field`; nullptr when the table has none.
const OemDevRange* RangeOf(std::int32_t OEMDEV::*field);
// `value` brought into `range`; itself when it lies inside.
std::int32_t InRange(const OemDevRange& range, std::int32_t value);
// The field's value brought into its range (the value itself for a field
// without a row). White Enhance's range ends where it and Highlight together
// reach Highlight's highest step: at most 2 x (13 - Highlight).
std::int32_t CheckedValue(const OEMDEV& dev, std::int32_t OEMDEV::*field);
// Brings every ranged field into range in place; the names of those changed.
// A block whose fields are all in range keeps every byte.
std::vector<std::string> BringIntoRange(OEMDEV& dev);
// The platen index: the default when `platenIds` (the platen list's ids,
// kPlatenIdBase + index) hold no such id. The colour-list index: an index
// outside -1 (none chosen) .. items - 1 (the list's `colourEntries`, and one
// more for the custom colour) chooses no colour, so the transparent colour
// goes back to its defaults (off, index 0) rather than cutting out whatever
// colour the block holds. Without a list (`platenIds` empty, `colourEntries`
// negative) only what no list allows is corrected: a colour index below -1.
// The names of the fields changed.
std::vector<std::string> BringIndexesIntoRange(OEMDEV& dev, const std::vector<std::int32_t>& platenIds,
                                               std::int32_t colourEntries);

// The advanced dialog's transparent-colour list, in the driver directory:
// its first line is the number of entries.
inline constexpr char16_t kColourListFileName[] = u"QZK8n.ymt";
// More entries than this cannot be had: the list is then absent.
inline constexpr long kMaxColourEntries = 65535;
// The count of a colour list file's first line (its first 99 characters: a
// decimal number after white space and a sign, as strtol reads it); -1 when
// there is no list: a count of 0 or less, or above kMaxColourEntries.
std::int32_t ColourListEntryCount(std::string_view firstLine);

// ---- File-output port ---------------------------------------------------------
// fileOutputPort = 1 when the printer's level-2 port name equals
// FILE_OUTPUT_PORT_NAME exactly (whole string, with case); 0 otherwise, also
// for a null handle or when the printer information cannot be read.
void UpdateFileOutputFlag(OEMDEV& dev, win::HANDLE printer);

// ---- Device-mode service --------------------------------------------------------
// OEMDM_SIZE, OEMDM_DEFAULT, OEMDM_CONVERT and OEMDM_MERGE on the record's
// private blocks (which need no particular alignment). S_OK; E_FAIL with last
// error ERROR_INVALID_PARAMETER for a missing record or a mode outside 1-4, no
// block touched. CONVERT and MERGE copy min(2576, input dwSize) bytes of an
// input whose signature (the int32 at offset 4) equals the output's, then
// bring every stored value into range: BringIntoRange, and the platen and
// colour-list indexes against the lists of the driver directory.
win::HRESULT hrOEMDevMode(win::DWORD mode, win::OEMDMPARAM* param, DefaultsFor which);

// ---- Ink choice ----------------------------------------------------------------
// The page's "Select Ink" list.
enum class InkChoice { ColorWhite, WhiteOnly, ColorOnly, BlackOnly };

// Writes whiteOnly, noWhite and blackOnly for the choice.
void SetInkChoice(OEMDEV& dev, InkChoice choice);
// Reads the three flags back: whiteOnly wins, then noWhite, with blackOnly
// choosing between black and colour. (The rendering plug-in derives its ink
// selection with noWhite first; the two readings differ only for a block with
// both flags set, which SetInkChoice never writes.)
InkChoice InkChoiceOf(const OEMDEV& dev);

// ---- Developer override block ---------------------------------------------------
// Addressed by OEMDEV offset (760-2543). Its first int32 is the marker; the
// block is valid only when the marker is DEBUG_BLOCK_MARKER.
namespace debugblock {

inline constexpr std::size_t kMarker = 760;
inline constexpr std::size_t kEnable = 764;        // non-zero: the page takes the block
inline constexpr std::size_t kEnableRender = 768;  // non-zero as well: the renderer takes it
inline constexpr std::size_t kRoll = 2540;         // non-zero: print with roll

// Override values of the rendering plug-in (int32 unless named otherwise).
inline constexpr std::size_t kHalftoneType = 776;
inline constexpr std::size_t kRawCalibrate = 780;
inline constexpr std::size_t kReserved988 = 784;
inline constexpr std::size_t kHeadMoveMode = 788;
inline constexpr std::size_t kCompression = 792;
inline constexpr std::size_t kCompressionLimit = 796;
inline constexpr std::size_t kInkLimit = 800;
inline constexpr std::size_t kInkLimitCurve = 804;      // float
inline constexpr std::size_t kCalibrationPath = 808;    // string
inline constexpr std::size_t kLutPath = 1328;           // string
inline constexpr std::size_t kImprovePath = 1588;       // string
inline constexpr std::size_t kStreamMode = 1848;
inline constexpr std::size_t kStreamMode2 = 1852;
inline constexpr std::size_t kWhiteUsed = 1856;
inline constexpr std::size_t kInkSetCode = 1864;
inline constexpr std::size_t kWhiteReserved = 1868;
inline constexpr std::size_t kChokeX = 1872;
inline constexpr std::size_t kChokeY = 1876;
inline constexpr std::size_t kChokeOn = 1880;
inline constexpr std::size_t kMaxWhite = 1912;
inline constexpr std::size_t kPassMode = 1920;
inline constexpr std::size_t kTransparentColorOn = 1964;
inline constexpr std::size_t kTransparentRed = 1968;
inline constexpr std::size_t kTransparentGreen = 1972;
inline constexpr std::size_t kTransparentBlue = 1976;
inline constexpr std::size_t kTolerance = 1980;
inline constexpr std::size_t kWhiteCurveMode = 1988;
inline constexpr std::size_t kRawInput = 1992;
inline constexpr std::size_t kRawWidth = 1996;
inline constexpr std::size_t kRawLineCount = 2000;
inline constexpr std::size_t kRawPath = 2004;           // string
inline constexpr std::size_t kAltStartFlags = 2264;
inline constexpr std::size_t kBh13TableFromFile = 2268;
inline constexpr std::size_t kBh13TablePath = 2272;     // string
inline constexpr std::size_t kPlaneMask = 2532;
inline constexpr std::size_t kDotSizeMask = 2536;

// Longest string of a string slot, without its terminator.
inline constexpr std::size_t kMaxStringLength = 259;

// The int32 at `offset`; 0 when the four bytes do not lie inside the block.
std::int32_t Int32At(const OEMDEV& dev, std::size_t offset);
// The float at `offset`; 0 when the four bytes do not lie inside the block.
float FloatAt(const OEMDEV& dev, std::size_t offset);
// The NUL-terminated string at `offset`, at most kMaxStringLength characters
// and never beyond the block; empty for an offset outside it.
std::string StringAt(const OEMDEV& dev, std::size_t offset);
// Writes the int32 at `offset` when the four bytes lie inside the block.
void SetInt32At(OEMDEV& dev, std::size_t offset, std::int32_t value);

inline bool DebugBlockValid(const OEMDEV& dev) {
    return Int32At(dev, kMarker) == DEBUG_BLOCK_MARKER;
}

}  // namespace debugblock
