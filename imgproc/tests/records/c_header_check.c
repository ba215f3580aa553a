/* Compiled as strict C11 and never linked: the interface headers must stay
 * valid C, layout assertions and result codes included, and a C host must be
 * able to name every export with plain C types. */
#include "imgproc/rasterprep.h"
#include "imgproc/rasterprep_codes.h"

typedef int32_t (*VersionFn)(void);
typedef YMHandle (*OpenFn)(const YMJobParam*, const YMPrintParam*, int32_t, void*,
                           YMWriteCallback, int32_t*);
typedef int32_t (*CloseFn)(YMHandle);
typedef int32_t (*BandFn)(YMHandle, const uint8_t*, const BITMAPINFOHEADER*, int32_t, int32_t,
                          int32_t);
typedef int32_t (*SpecialBandFn)(YMHandle, const uint8_t*, const uint8_t*,
                                 const BITMAPINFOHEADER*, int32_t, int32_t, int32_t);
typedef int32_t (*EndPageFn)(YMHandle, int32_t);

const VersionFn kCheckVersion = GetInfoVersion;
const OpenFn kCheckOpen = OpenYMImgProcessParam;
const CloseFn kCheckClose = CloseYMImgProcessParam;
const BandFn kCheckBand = YMImgProcess;
const BandFn kCheckBandRgba = YMImgProcess_RGBA;
const SpecialBandFn kCheckBandRgbaSp = YMImgProcess_RGBA_SP;
const EndPageFn kCheckEndPage = YMEndPage;

/* The result codes are plain C enumerators. */
_Static_assert(kErrCloseNoHandle == -20 && kErrLutHandleMissing == -902, "result codes");
const enum RasterprepCode kCheckCode = kErrTransferCloseHandle;

/* Designated initialisers reach into every nested record. */
const YMPrintParam kCheckPrint = {
    .resolution = {.xMode = 3, .yMode = 3},
    .white = {.whiteUsed = 1, .optionValue = 1, .passMode = 4, .chokeWhite = 50},
    .inkLimitCurve = 1.0f,
    .hostInfo = {.sourceKind = 3, .pcInfo = {.osMajor = 10}},
};

const YMJobParam kCheckJob = {
    .platen = {.name = "Standard", .width = 8400},
    .jobName = "page",
};
