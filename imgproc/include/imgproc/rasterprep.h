/* rasterprep: the C interface of the image-processing library.
 *
 * The host fills a job record and a print record, opens a processing handle
 * with them and its write callback, hands the page over band by band, ends the
 * page and closes the handle. Everything the library produces goes through the
 * callback.
 *
 * The records cross the boundary between separately built modules, so their
 * layout is fixed to the byte: little-endian integers, NUL-terminated ANSI
 * strings, and no padding other than the reserved members spelled out below.
 * Every member sits at its natural alignment, so no packing is needed; the
 * assertions at the end of the file pin every size and offset.
 *
 * Plain C: included by C11 and C++20 code alike. */
#ifndef QZ_IMGPROC_RASTERPREP_H
#define QZ_IMGPROC_RASTERPREP_H

#include <stddef.h>
#include <stdint.h>

#include "envhelpers/pc_info.h"
#include "platform/wintypes.h"

#define RASTERPREP_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* The platen, inside the job record. Lengths in 1/600 inch. */
typedef struct PlatenEntry {
    char name[36];   /* 1-32 characters are sent; empty sends nothing */
    int32_t width;
    int32_t height;
    int32_t xOffset; /* may be negative */
    int32_t yOffset; /* may be negative */
} PlatenEntry;

/* What is printed: inks, platen, compression, copies, name, page options. */
typedef struct YMJobParam {
    int32_t inkSelect;        /* 0 colour, 1 white, 2 colour + white, 3 black */
    int32_t extraInk;         /* 0 none; 1, 2, 4 special inks; 3, 4 finishing fluid */
    PlatenEntry platen;
    int32_t platenHeightSet;  /* non-zero: send the platen height */
    int32_t platenHeight;     /* 0-7, sent as "A"-"H" */
    int32_t compression;      /* 0 none, 1 PackBits, 2 deflate */
    int32_t compressionLimit; /* percent of the raw line a packed line must stay below */
    int32_t copies;
    char reservedName[129];
    char jobName[129];        /* at most 128 characters; byte 128 is always 0 */
    uint8_t reserved338[2];
    int32_t headMoveMode;     /* 0 or 1 */
    int32_t reserved344;
    int32_t uniDirectional;
    int32_t streamMode;       /* 1: verify mode on every job stream */
    int32_t streamMode2;
    int32_t whiteBlocks;      /* 1: plan white graphics blocks when white is used */
    int32_t backgroundBlack;
    int32_t colorMultiplePass;
    int32_t doublePrinting;   /* 0-3 */
    int32_t finishingFluid;   /* 0-3 */
    int32_t altStartFlags;
    int32_t withRoll;         /* 2 roll, 0 platen */
} YMJobParam;

/* Output resolution codes: x 0 = 600, 4 = 900, else 1200 dpi (3 doubles
 * every pixel across); y 0 = 600, 2 = 300, 4 = 900, else 1200 dpi. */
typedef struct RESOLUTION {
    int32_t xMode;
    int32_t yMode;
} RESOLUTION;

/* White ink settings. whiteScale, minWhiteScale, whiteLevels and
 * whiteCapacity are filled at open, and chokeWhite is rescaled there, from
 * the print mode chosen for the page. */
typedef struct YMWhiteParam {
    int32_t whiteUsed;
    uint8_t optionValue;      /* non-zero: sent in the option command */
    uint8_t reserved5[3];
    int32_t inkSetCode;       /* 1 or 2 colour + white, 3 otherwise */
    int32_t reserved12;
    int32_t chokeX;           /* choke radius across the line, pixels */
    int32_t chokeY;           /* choke radius along the page, lines */
    int32_t chokeOn;
    int32_t maskLevel;
    int32_t mask;             /* 1-5 */
    int32_t passCount;
    int32_t highlight;        /* 1-13 */
    int32_t whiteScale;       /* maxWhite * 65280 / whiteCapacity */
    int32_t minWhiteScale;    /* min(maxWhite, minimum whiteness) * 65280 / whiteCapacity */
    int32_t whiteLevels;      /* 0-4 */
    int32_t maxWhite;         /* percent */
    int32_t minWhiteness;     /* index into the minimum whiteness table */
    int32_t passMode;         /* 2, 3 or 4 */
    int32_t whiteCapacity;    /* percent the chosen print mode can deliver */
    int32_t whiteMargin;      /* non-zero: white limits and totals at 95 % */
    int32_t ecoMode;
    int32_t nonBleed;
    int32_t fastMode;         /* selects the short minimum whiteness table */
    int32_t whiteEnhance;
    int32_t antiblurWidth;    /* 0-3 */
    int32_t antiblurX;        /* second choke radius across the line */
    int32_t antiblurY;        /* second choke radius along the page */
    int32_t chokeWhite;       /* percent in, 65280-scaled after the open */
} YMWhiteParam;

/* The host program and computer, sent in the job header as they stand.
 * Versions are packed major<<24 | minor<<16 | build<<8 | revision. */
typedef struct YMHostInfo {
    uint8_t sourceKind;       /* 3: printer driver */
    uint8_t reserved1[3];
    uint32_t hostVersion;
    uint32_t secondVersion;   /* 0xFFFFFFFF when not applicable */
    uint32_t uiVersion;       /* 0 when unknown */
    PC_INFO pcInfo;
    uint8_t reserved74[2];
} YMHostInfo;

/* How the page is processed. */
typedef struct YMPrintParam {
    RESOLUTION resolution;
    int32_t highQuality;
    int32_t inkType;
    int32_t outputTarget;        /* 0 none, 1 file output, 2 printer */
    int32_t autoSetting;         /* non-zero: paths, halftone and ink limit filled at open */
    YMWhiteParam white;
    int32_t transparentColorOn;
    int32_t transparentColor;    /* red bits 0-7, green 8-15, blue 16-23 */
    int32_t tolerance;
    int32_t saturation;          /* 0 off, 1-40 */
    int32_t brightness;
    int32_t contrast;
    int32_t whiteColorPause;
    int32_t whiteColorPauseSpan; /* seconds, 0-60 */
    int32_t twoLayerWhite;
    int32_t twoLayerWhiteSpan;   /* seconds, 0-60 */
    int32_t cyanBalance;
    int32_t magentaBalance;
    int32_t yellowBalance;
    int32_t blackBalance;
    int32_t extraBalanceA;
    int32_t extraBalanceB;
    int32_t naturalColor;
    int32_t inkVolumeStep;       /* 0-9 */
    char calibrationPath[260];
    char lutPath[260];
    char improvePath[260];
    int32_t inkLimit;            /* percent, 0-400 */
    int32_t reserved988;
    int32_t halftoneType;        /* 0-6 */
    int32_t rawCalibrate;
    float inkLimitCurve;         /* 1.0-1000.0 */
    int32_t reserved1004;
    int32_t blackOff;
    int32_t transferMode;        /* 0 print, 1 make a transfer file, 2 print through one */
    char transferPath[260];
    int32_t whiteCurveMode;
    int32_t rawInput;
    int32_t rawWidth;            /* pixels per raw line */
    int32_t rawLineCount;
    char rawPath[260];
    int32_t bh13TableFromFile;
    char bh13TablePath[260];
    int32_t planeMask;           /* 0 all planes, else a mask of the planes kept */
    int32_t dotSizeMask;         /* 0 all dots, else a mask of the dot sizes kept */
    YMHostInfo hostInfo;
} YMPrintParam;

/* The host's writer. stream 0 is the job itself; 1-4 are held apart until
 * flushed. pad4 = 1 pads what the stream received since its last padded write
 * to a multiple of 4; flush = 1 (data null, length 0) appends the held
 * stream to stream 0 and discards it. Returns 0 or a negative code. */
typedef int32_t (*YMWriteCallback)(const void* data, uint32_t length, void* user,
                                   int32_t pad4, int32_t stream, int32_t flush);

/* A processing handle; 0 and -1 mean none. */
typedef intptr_t YMHandle;

RASTERPREP_API int32_t GetInfoVersion(void);

RASTERPREP_API YMHandle OpenYMImgProcessParam(const YMJobParam* job, const YMPrintParam* print,
                                              int32_t bandWidth, void* user,
                                              YMWriteCallback write, int32_t* error);

RASTERPREP_API int32_t CloseYMImgProcessParam(YMHandle handle);

RASTERPREP_API int32_t YMImgProcess(YMHandle handle, const uint8_t* rows,
                                    const BITMAPINFOHEADER* header, int32_t bandTop,
                                    int32_t altFlag, int32_t whiteCurve);

RASTERPREP_API int32_t YMImgProcess_RGBA(YMHandle handle, const uint8_t* rows,
                                         const BITMAPINFOHEADER* header, int32_t bandTop,
                                         int32_t altFlag, int32_t whiteCurve);

RASTERPREP_API int32_t YMImgProcess_RGBA_SP(YMHandle handle, const uint8_t* rows,
                                            const uint8_t* special,
                                            const BITMAPINFOHEADER* header, int32_t bandTop,
                                            int32_t altFlag, int32_t whiteCurve);

RASTERPREP_API int32_t YMEndPage(YMHandle handle, int32_t altFlag);

/* A transfer writer: turns a page opened with transferMode 1 into a transfer
 * file (a grey mask, one byte per pixel) on the handle's spool stream.
 * 0 and -1 mean none. */
typedef intptr_t YMTransferHandle;

/* Writes the file header. width 1-65531 (the band width); the resolution
 * code and the platen index are stored as their low 8 bits. Returns the
 * writer, or -1 with *error -871 (no page or no spool stream), -872 (width or
 * memory) or -873 (the header write failed). */
RASTERPREP_API YMTransferHandle OpenYMMakeTransFileParam(YMHandle handle, int32_t width,
                                                         int32_t resolutionCode,
                                                         int32_t platenIndex, int32_t* error);

/* Writes header->biHeight lines, rows of 3 x width bytes as for YMImgProcess
 * (null rows: a blank band), as page lines topLine onwards. 0; -875 no
 * header or another width (nothing written); -876 no writer; -873 a write
 * failed (then every later call fails so). */
RASTERPREP_API int32_t YMMakeTransFile(YMTransferHandle writer, const uint8_t* rows,
                                       const BITMAPINFOHEADER* header, int32_t topLine);

/* Frees the writer; writes nothing. 0, or -874 for no writer. */
RASTERPREP_API int32_t CloseYMMakeTransFileParam(YMTransferHandle writer);


#ifdef __cplusplus
}
#endif

/* Layout checks: every size and every offset. */
QZ_STATIC_ASSERT(sizeof(float) == 4, "float is IEEE single precision");

QZ_STATIC_ASSERT(sizeof(PlatenEntry) == 52, "PlatenEntry is 52 bytes");
QZ_STATIC_ASSERT(offsetof(PlatenEntry, name) == 0, "PlatenEntry.name");
QZ_STATIC_ASSERT(offsetof(PlatenEntry, width) == 36, "PlatenEntry.width");
QZ_STATIC_ASSERT(offsetof(PlatenEntry, height) == 40, "PlatenEntry.height");
QZ_STATIC_ASSERT(offsetof(PlatenEntry, xOffset) == 44, "PlatenEntry.xOffset");
QZ_STATIC_ASSERT(offsetof(PlatenEntry, yOffset) == 48, "PlatenEntry.yOffset");

QZ_STATIC_ASSERT(sizeof(YMJobParam) == 388, "YMJobParam is 388 bytes");
QZ_STATIC_ASSERT(offsetof(YMJobParam, inkSelect) == 0, "YMJobParam.inkSelect");
QZ_STATIC_ASSERT(offsetof(YMJobParam, extraInk) == 4, "YMJobParam.extraInk");
QZ_STATIC_ASSERT(offsetof(YMJobParam, platen) == 8, "YMJobParam.platen");
QZ_STATIC_ASSERT(offsetof(YMJobParam, platenHeightSet) == 60, "YMJobParam.platenHeightSet");
QZ_STATIC_ASSERT(offsetof(YMJobParam, platenHeight) == 64, "YMJobParam.platenHeight");
QZ_STATIC_ASSERT(offsetof(YMJobParam, compression) == 68, "YMJobParam.compression");
QZ_STATIC_ASSERT(offsetof(YMJobParam, compressionLimit) == 72, "YMJobParam.compressionLimit");
QZ_STATIC_ASSERT(offsetof(YMJobParam, copies) == 76, "YMJobParam.copies");
QZ_STATIC_ASSERT(offsetof(YMJobParam, reservedName) == 80, "YMJobParam.reservedName");
QZ_STATIC_ASSERT(offsetof(YMJobParam, jobName) == 209, "YMJobParam.jobName");
QZ_STATIC_ASSERT(offsetof(YMJobParam, reserved338) == 338, "YMJobParam.reserved338");
QZ_STATIC_ASSERT(offsetof(YMJobParam, headMoveMode) == 340, "YMJobParam.headMoveMode");
QZ_STATIC_ASSERT(offsetof(YMJobParam, reserved344) == 344, "YMJobParam.reserved344");
QZ_STATIC_ASSERT(offsetof(YMJobParam, uniDirectional) == 348, "YMJobParam.uniDirectional");
QZ_STATIC_ASSERT(offsetof(YMJobParam, streamMode) == 352, "YMJobParam.streamMode");
QZ_STATIC_ASSERT(offsetof(YMJobParam, streamMode2) == 356, "YMJobParam.streamMode2");
QZ_STATIC_ASSERT(offsetof(YMJobParam, whiteBlocks) == 360, "YMJobParam.whiteBlocks");
QZ_STATIC_ASSERT(offsetof(YMJobParam, backgroundBlack) == 364, "YMJobParam.backgroundBlack");
QZ_STATIC_ASSERT(offsetof(YMJobParam, colorMultiplePass) == 368, "YMJobParam.colorMultiplePass");
QZ_STATIC_ASSERT(offsetof(YMJobParam, doublePrinting) == 372, "YMJobParam.doublePrinting");
QZ_STATIC_ASSERT(offsetof(YMJobParam, finishingFluid) == 376, "YMJobParam.finishingFluid");
QZ_STATIC_ASSERT(offsetof(YMJobParam, altStartFlags) == 380, "YMJobParam.altStartFlags");
QZ_STATIC_ASSERT(offsetof(YMJobParam, withRoll) == 384, "YMJobParam.withRoll");

QZ_STATIC_ASSERT(sizeof(RESOLUTION) == 8, "RESOLUTION is 8 bytes");
QZ_STATIC_ASSERT(offsetof(RESOLUTION, xMode) == 0, "RESOLUTION.xMode");
QZ_STATIC_ASSERT(offsetof(RESOLUTION, yMode) == 4, "RESOLUTION.yMode");

QZ_STATIC_ASSERT(sizeof(YMWhiteParam) == 108, "YMWhiteParam is 108 bytes");
QZ_STATIC_ASSERT(offsetof(YMWhiteParam, whiteUsed) == 0, "YMWhiteParam.whiteUsed");
QZ_STATIC_ASSERT(offsetof(YMWhiteParam, optionValue) == 4, "YMWhiteParam.optionValue");
QZ_STATIC_ASSERT(offsetof(YMWhiteParam, reserved5) == 5, "YMWhiteParam.reserved5");
QZ_STATIC_ASSERT(offsetof(YMWhiteParam, inkSetCode) == 8, "YMWhiteParam.inkSetCode");
QZ_STATIC_ASSERT(offsetof(YMWhiteParam, reserved12) == 12, "YMWhiteParam.reserved12");
QZ_STATIC_ASSERT(offsetof(YMWhiteParam, chokeX) == 16, "YMWhiteParam.chokeX");
QZ_STATIC_ASSERT(offsetof(YMWhiteParam, chokeY) == 20, "YMWhiteParam.chokeY");
QZ_STATIC_ASSERT(offsetof(YMWhiteParam, chokeOn) == 24, "YMWhiteParam.chokeOn");
QZ_STATIC_ASSERT(offsetof(YMWhiteParam, maskLevel) == 28, "YMWhiteParam.maskLevel");
QZ_STATIC_ASSERT(offsetof(YMWhiteParam, mask) == 32, "YMWhiteParam.mask");
QZ_STATIC_ASSERT(offsetof(YMWhiteParam, passCount) == 36, "YMWhiteParam.passCount");
QZ_STATIC_ASSERT(offsetof(YMWhiteParam, highlight) == 40, "YMWhiteParam.highlight");
QZ_STATIC_ASSERT(offsetof(YMWhiteParam, whiteScale) == 44, "YMWhiteParam.whiteScale");
QZ_STATIC_ASSERT(offsetof(YMWhiteParam, minWhiteScale) == 48, "YMWhiteParam.minWhiteScale");
QZ_STATIC_ASSERT(offsetof(YMWhiteParam, whiteLevels) == 52, "YMWhiteParam.whiteLevels");
QZ_STATIC_ASSERT(offsetof(YMWhiteParam, maxWhite) == 56, "YMWhiteParam.maxWhite");
QZ_STATIC_ASSERT(offsetof(YMWhiteParam, minWhiteness) == 60, "YMWhiteParam.minWhiteness");
QZ_STATIC_ASSERT(offsetof(YMWhiteParam, passMode) == 64, "YMWhiteParam.passMode");
QZ_STATIC_ASSERT(offsetof(YMWhiteParam, whiteCapacity) == 68, "YMWhiteParam.whiteCapacity");
QZ_STATIC_ASSERT(offsetof(YMWhiteParam, whiteMargin) == 72, "YMWhiteParam.whiteMargin");
QZ_STATIC_ASSERT(offsetof(YMWhiteParam, ecoMode) == 76, "YMWhiteParam.ecoMode");
QZ_STATIC_ASSERT(offsetof(YMWhiteParam, nonBleed) == 80, "YMWhiteParam.nonBleed");
QZ_STATIC_ASSERT(offsetof(YMWhiteParam, fastMode) == 84, "YMWhiteParam.fastMode");
QZ_STATIC_ASSERT(offsetof(YMWhiteParam, whiteEnhance) == 88, "YMWhiteParam.whiteEnhance");
QZ_STATIC_ASSERT(offsetof(YMWhiteParam, antiblurWidth) == 92, "YMWhiteParam.antiblurWidth");
QZ_STATIC_ASSERT(offsetof(YMWhiteParam, antiblurX) == 96, "YMWhiteParam.antiblurX");
QZ_STATIC_ASSERT(offsetof(YMWhiteParam, antiblurY) == 100, "YMWhiteParam.antiblurY");
QZ_STATIC_ASSERT(offsetof(YMWhiteParam, chokeWhite) == 104, "YMWhiteParam.chokeWhite");

QZ_STATIC_ASSERT(sizeof(YMHostInfo) == 76, "YMHostInfo is 76 bytes");
QZ_STATIC_ASSERT(offsetof(YMHostInfo, sourceKind) == 0, "YMHostInfo.sourceKind");
QZ_STATIC_ASSERT(offsetof(YMHostInfo, reserved1) == 1, "YMHostInfo.reserved1");
QZ_STATIC_ASSERT(offsetof(YMHostInfo, hostVersion) == 4, "YMHostInfo.hostVersion");
QZ_STATIC_ASSERT(offsetof(YMHostInfo, secondVersion) == 8, "YMHostInfo.secondVersion");
QZ_STATIC_ASSERT(offsetof(YMHostInfo, uiVersion) == 12, "YMHostInfo.uiVersion");
QZ_STATIC_ASSERT(offsetof(YMHostInfo, pcInfo) == 16, "YMHostInfo.pcInfo");
QZ_STATIC_ASSERT(offsetof(YMHostInfo, reserved74) == 74, "YMHostInfo.reserved74");

QZ_STATIC_ASSERT(sizeof(YMPrintParam) == 1900, "YMPrintParam is 1900 bytes");
QZ_STATIC_ASSERT(offsetof(YMPrintParam, resolution) == 0, "YMPrintParam.resolution");
QZ_STATIC_ASSERT(offsetof(YMPrintParam, highQuality) == 8, "YMPrintParam.highQuality");
QZ_STATIC_ASSERT(offsetof(YMPrintParam, inkType) == 12, "YMPrintParam.inkType");
QZ_STATIC_ASSERT(offsetof(YMPrintParam, outputTarget) == 16, "YMPrintParam.outputTarget");
QZ_STATIC_ASSERT(offsetof(YMPrintParam, autoSetting) == 20, "YMPrintParam.autoSetting");
QZ_STATIC_ASSERT(offsetof(YMPrintParam, white) == 24, "YMPrintParam.white");
QZ_STATIC_ASSERT(offsetof(YMPrintParam, transparentColorOn) == 132,
                 "YMPrintParam.transparentColorOn");
QZ_STATIC_ASSERT(offsetof(YMPrintParam, transparentColor) == 136, "YMPrintParam.transparentColor");
QZ_STATIC_ASSERT(offsetof(YMPrintParam, tolerance) == 140, "YMPrintParam.tolerance");
QZ_STATIC_ASSERT(offsetof(YMPrintParam, saturation) == 144, "YMPrintParam.saturation");
QZ_STATIC_ASSERT(offsetof(YMPrintParam, brightness) == 148, "YMPrintParam.brightness");
QZ_STATIC_ASSERT(offsetof(YMPrintParam, contrast) == 152, "YMPrintParam.contrast");
QZ_STATIC_ASSERT(offsetof(YMPrintParam, whiteColorPause) == 156, "YMPrintParam.whiteColorPause");
QZ_STATIC_ASSERT(offsetof(YMPrintParam, whiteColorPauseSpan) == 160,
                 "YMPrintParam.whiteColorPauseSpan");
QZ_STATIC_ASSERT(offsetof(YMPrintParam, twoLayerWhite) == 164, "YMPrintParam.twoLayerWhite");
QZ_STATIC_ASSERT(offsetof(YMPrintParam, twoLayerWhiteSpan) == 168,
                 "YMPrintParam.twoLayerWhiteSpan");
QZ_STATIC_ASSERT(offsetof(YMPrintParam, cyanBalance) == 172, "YMPrintParam.cyanBalance");
QZ_STATIC_ASSERT(offsetof(YMPrintParam, magentaBalance) == 176, "YMPrintParam.magentaBalance");
QZ_STATIC_ASSERT(offsetof(YMPrintParam, yellowBalance) == 180, "YMPrintParam.yellowBalance");
QZ_STATIC_ASSERT(offsetof(YMPrintParam, blackBalance) == 184, "YMPrintParam.blackBalance");
QZ_STATIC_ASSERT(offsetof(YMPrintParam, extraBalanceA) == 188, "YMPrintParam.extraBalanceA");
QZ_STATIC_ASSERT(offsetof(YMPrintParam, extraBalanceB) == 192, "YMPrintParam.extraBalanceB");
QZ_STATIC_ASSERT(offsetof(YMPrintParam, naturalColor) == 196, "YMPrintParam.naturalColor");
QZ_STATIC_ASSERT(offsetof(YMPrintParam, inkVolumeStep) == 200, "YMPrintParam.inkVolumeStep");
QZ_STATIC_ASSERT(offsetof(YMPrintParam, calibrationPath) == 204, "YMPrintParam.calibrationPath");
QZ_STATIC_ASSERT(offsetof(YMPrintParam, lutPath) == 464, "YMPrintParam.lutPath");
QZ_STATIC_ASSERT(offsetof(YMPrintParam, improvePath) == 724, "YMPrintParam.improvePath");
QZ_STATIC_ASSERT(offsetof(YMPrintParam, inkLimit) == 984, "YMPrintParam.inkLimit");
QZ_STATIC_ASSERT(offsetof(YMPrintParam, reserved988) == 988, "YMPrintParam.reserved988");
QZ_STATIC_ASSERT(offsetof(YMPrintParam, halftoneType) == 992, "YMPrintParam.halftoneType");
QZ_STATIC_ASSERT(offsetof(YMPrintParam, rawCalibrate) == 996, "YMPrintParam.rawCalibrate");
QZ_STATIC_ASSERT(offsetof(YMPrintParam, inkLimitCurve) == 1000, "YMPrintParam.inkLimitCurve");
QZ_STATIC_ASSERT(offsetof(YMPrintParam, reserved1004) == 1004, "YMPrintParam.reserved1004");
QZ_STATIC_ASSERT(offsetof(YMPrintParam, blackOff) == 1008, "YMPrintParam.blackOff");
QZ_STATIC_ASSERT(offsetof(YMPrintParam, transferMode) == 1012, "YMPrintParam.transferMode");
QZ_STATIC_ASSERT(offsetof(YMPrintParam, transferPath) == 1016, "YMPrintParam.transferPath");
QZ_STATIC_ASSERT(offsetof(YMPrintParam, whiteCurveMode) == 1276, "YMPrintParam.whiteCurveMode");
QZ_STATIC_ASSERT(offsetof(YMPrintParam, rawInput) == 1280, "YMPrintParam.rawInput");
QZ_STATIC_ASSERT(offsetof(YMPrintParam, rawWidth) == 1284, "YMPrintParam.rawWidth");
QZ_STATIC_ASSERT(offsetof(YMPrintParam, rawLineCount) == 1288, "YMPrintParam.rawLineCount");
QZ_STATIC_ASSERT(offsetof(YMPrintParam, rawPath) == 1292, "YMPrintParam.rawPath");
QZ_STATIC_ASSERT(offsetof(YMPrintParam, bh13TableFromFile) == 1552,
                 "YMPrintParam.bh13TableFromFile");
QZ_STATIC_ASSERT(offsetof(YMPrintParam, bh13TablePath) == 1556, "YMPrintParam.bh13TablePath");
QZ_STATIC_ASSERT(offsetof(YMPrintParam, planeMask) == 1816, "YMPrintParam.planeMask");
QZ_STATIC_ASSERT(offsetof(YMPrintParam, dotSizeMask) == 1820, "YMPrintParam.dotSizeMask");
QZ_STATIC_ASSERT(offsetof(YMPrintParam, hostInfo) == 1824, "YMPrintParam.hostInfo");

#endif
