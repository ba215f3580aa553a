// The printer-driver kit's declarations that the Unidrv plug-ins and their
// hosts share: the private device-mode header and the device-mode service's
// parameter record; the device object, the graphics engine's enable records,
// function indexes and hook function types; the plug-in interfaces in their
// slot order.
//
// The graphics objects (brushes, paths, fonts, ...) are opaque: the plug-ins
// only pass them on. A surface's dhpdev is the host's PDEV, whose first member
// is its DEVOBJ.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/com.h"
#include "platform/sync.h"
#include "platform/wintypes.h"

namespace win {

// ---- Private device mode ------------------------------------------------------------
// The first 12 bytes of every plug-in's private device-mode block.
struct OEM_DMEXTRAHEADER {
    DWORD dwSize;       // size of the whole private block
    DWORD dwSignature;  // the plug-in's signature
    DWORD dwVersion;
};
static_assert(sizeof(OEM_DMEXTRAHEADER) == 12);
static_assert(offsetof(OEM_DMEXTRAHEADER, dwSignature) == 4);
static_assert(offsetof(OEM_DMEXTRAHEADER, dwVersion) == 8);

// Device-mode service modes.
inline constexpr DWORD OEMDM_SIZE = 1;
inline constexpr DWORD OEMDM_DEFAULT = 2;
inline constexpr DWORD OEMDM_CONVERT = 3;
inline constexpr DWORD OEMDM_MERGE = 4;

// The device-mode service's parameters. The public device modes are opaque to
// the plug-ins; the private blocks begin with an OEM_DMEXTRAHEADER and need no
// particular alignment.
struct OEMDMPARAM {
    DWORD cbSize = sizeof(OEMDMPARAM);
    void* pdriverobj = nullptr;
    HANDLE hPrinter = nullptr;
    void* hModule = nullptr;
    const void* pPublicDMIn = nullptr;
    void* pPublicDMOut = nullptr;
    const void* pOEMDMIn = nullptr;   // input private block, or null
    void* pOEMDMOut = nullptr;        // output private block, or null
    DWORD cbBufSize = 0;              // OEMDM_SIZE: the size the private block needs
};

// ---- Device object and enable records ---------------------------------------------------
using BYTE = std::uint8_t;
using LONG = std::int32_t;
using FLONG = std::uint32_t;
using MIX = std::uint32_t;
using ROP4 = std::uint32_t;
using HGLYPH = std::uint32_t;
using ULONG_PTR = std::uintptr_t;
using PFN = void (*)();  // any function; cast back to its own type before a call

struct POINTL {
    LONG x;
    LONG y;
};
struct RECTL {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

// What the host knows of a printer's device context; one per host PDEV.
struct DEVOBJ {
    DWORD dwSize = sizeof(DEVOBJ);
    void* pdevOEM = nullptr;          // the plug-in's PDEV
    HANDLE hEngine = nullptr;
    HANDLE hPrinter = nullptr;        // the spooler's printer handle
    void* hOEM = nullptr;
    void* pPublicDM = nullptr;        // the public device mode
    void* pOEMDM = nullptr;           // the plug-in's private device-mode block
    void* pDrvProcs = nullptr;
};
using PDEVOBJ = DEVOBJ*;
using DHPDEV = void*;  // a host PDEV: its first member is a DEVOBJ

// Opaque graphics objects.
struct BRUSHOBJ;
struct CLIPOBJ;
struct XLATEOBJ;
struct PATHOBJ;
struct XFORMOBJ;
struct LINEATTRS;
struct STROBJ;
struct FONTOBJ;
struct COLORADJUSTMENT;
struct POINTFIX;
struct BLENDOBJ;
struct TRIVERTEX;
struct IFIMETRICS;
struct GLYPHDATA;
struct GDIINFO;
struct UNIFONTOBJ;
struct FINVOCATION;
struct OEMMEMORYUSAGE;
using HSURF = void*;

struct SURFOBJ {
    void* dhsurf = nullptr;
    HSURF hsurf = nullptr;
    DHPDEV dhpdev = nullptr;
};

// The part of the device information that the plug-ins change.
struct DEVINFO {
    FLONG flGraphicsCaps = 0;
};
inline constexpr FLONG GCAPS_ICM = 0x02000000;

struct DRVFN {
    ULONG iFunc;  // the graphics-engine function index
    PFN pfn;
};
struct DRVENABLEDATA {
    ULONG iDriverVersion = 0;
    ULONG c = 0;                // entries in pdrvfn
    DRVFN* pdrvfn = nullptr;
};

// The band description handed with ImageProcessing.
struct IPPARAMS {
    DWORD dwSize = sizeof(IPPARAMS);
    POINTL ptOffset{};          // (0, the band's first line)
    char* pHalftoneOption = nullptr;
    BOOL bBanding = 0;
    BOOL bBlankBand = 0;        // 1: every pixel of the band is white
};

// DrvGetStandardVariable index of the copy count (a DWORD).
inline constexpr DWORD SVI_COPIES = 6;

// ---- Graphics-engine function indexes --------------------------------------------------
inline constexpr ULONG INDEX_DrvRealizeBrush = 12;
inline constexpr ULONG INDEX_DrvDitherColor = 13;
inline constexpr ULONG INDEX_DrvStrokePath = 14;
inline constexpr ULONG INDEX_DrvFillPath = 15;
inline constexpr ULONG INDEX_DrvStrokeAndFillPath = 16;
inline constexpr ULONG INDEX_DrvPaint = 17;
inline constexpr ULONG INDEX_DrvBitBlt = 18;
inline constexpr ULONG INDEX_DrvCopyBits = 19;
inline constexpr ULONG INDEX_DrvStretchBlt = 20;
inline constexpr ULONG INDEX_DrvTextOut = 23;
inline constexpr ULONG INDEX_DrvEscape = 24;
inline constexpr ULONG INDEX_DrvQueryFont = 26;
inline constexpr ULONG INDEX_DrvQueryFontTree = 27;
inline constexpr ULONG INDEX_DrvQueryFontData = 28;
inline constexpr ULONG INDEX_DrvLineTo = 31;
inline constexpr ULONG INDEX_DrvSendPage = 32;
inline constexpr ULONG INDEX_DrvStartPage = 33;
inline constexpr ULONG INDEX_DrvEndDoc = 34;
inline constexpr ULONG INDEX_DrvStartDoc = 35;
inline constexpr ULONG INDEX_DrvGetGlyphMode = 37;
inline constexpr ULONG INDEX_DrvFontManagement = 47;
inline constexpr ULONG INDEX_DrvQueryAdvanceWidths = 53;
inline constexpr ULONG INDEX_DrvStartBanding = 57;
inline constexpr ULONG INDEX_DrvNextBand = 58;
inline constexpr ULONG INDEX_DrvGradientFill = 68;
inline constexpr ULONG INDEX_DrvStretchBltROP = 69;
inline constexpr ULONG INDEX_DrvPlgBlt = 70;
inline constexpr ULONG INDEX_DrvAlphaBlend = 71;
inline constexpr ULONG INDEX_DrvTransparentBlt = 74;

// ---- Graphics-engine functions ---------------------------------------------------------
using PFN_DrvRealizeBrush = BOOL (*)(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern,
                                     SURFOBJ* psoMask, XLATEOBJ* pxlo, ULONG iHatch);
using PFN_DrvDitherColor = ULONG (*)(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul);
using PFN_DrvCopyBits = BOOL (*)(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                 RECTL* prclDest, POINTL* pptlSrc);
using PFN_DrvBitBlt = BOOL (*)(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                               XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask,
                               BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
using PFN_DrvStretchBlt = BOOL (*)(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask,
                                   CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                                   POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                                   POINTL* pptlMask, ULONG iMode);
using PFN_DrvTextOut = BOOL (*)(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco,
                                RECTL* prclExtra, RECTL* prclOpaque, BRUSHOBJ* pboFore,
                                BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
using PFN_DrvStrokePath = BOOL (*)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                   BRUSHOBJ* pbo, POINTL* pptlBrushOrg, LINEATTRS* plineattrs,
                                   MIX mix);
using PFN_DrvFillPath = BOOL (*)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo,
                                 POINTL* pptlBrushOrg, MIX mix, FLONG flOptions);
using PFN_DrvStrokeAndFillPath = BOOL (*)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                          BRUSHOBJ* pboStroke, LINEATTRS* plineattrs,
                                          BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                                          FLONG flOptions);
using PFN_DrvPaint = BOOL (*)(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                              MIX mix);
using PFN_DrvLineTo = BOOL (*)(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1,
                               LONG x2, LONG y2, RECTL* prclBounds, MIX mix);
using PFN_DrvStartPage = BOOL (*)(SURFOBJ* pso);
using PFN_DrvSendPage = BOOL (*)(SURFOBJ* pso);
using PFN_DrvEscape = ULONG (*)(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, void* pvIn, ULONG cjOut,
                                void* pvOut);
using PFN_DrvStartDoc = BOOL (*)(SURFOBJ* pso, char16_t* pwszDocName, DWORD dwJobId);
using PFN_DrvEndDoc = BOOL (*)(SURFOBJ* pso, FLONG fl);
using PFN_DrvNextBand = BOOL (*)(SURFOBJ* pso, POINTL* pptl);
using PFN_DrvStartBanding = BOOL (*)(SURFOBJ* pso, POINTL* pptl);
using PFN_DrvQueryFont = IFIMETRICS* (*)(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace,
                                         ULONG_PTR* pid);
using PFN_DrvQueryFontTree = void* (*)(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode,
                                       ULONG_PTR* pid);
using PFN_DrvQueryFontData = LONG (*)(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg,
                                      GLYPHDATA* pgd, void* pv, ULONG cjSize);
using PFN_DrvQueryAdvanceWidths = BOOL (*)(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg,
                                           void* pvWidths, ULONG cGlyphs);
using PFN_DrvFontManagement = ULONG (*)(SURFOBJ* pso, FONTOBJ* pfo, ULONG iMode, ULONG cjIn,
                                        void* pvIn, ULONG cjOut, void* pvOut);
using PFN_DrvGetGlyphMode = ULONG (*)(DHPDEV dhpdev, FONTOBJ* pfo);
using PFN_DrvStretchBltROP = BOOL (*)(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask,
                                      CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                                      POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                                      POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);
using PFN_DrvPlgBlt = BOOL (*)(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco,
                               XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlBrushOrg,
                               POINTFIX* pptfx, RECTL* prcl, POINTL* pptl, ULONG iMode);
using PFN_DrvTransparentBlt = BOOL (*)(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco,
                                       XLATEOBJ* pxlo, RECTL* prclDst, RECTL* prclSrc,
                                       ULONG iTransColor, ULONG ulReserved);
using PFN_DrvAlphaBlend = BOOL (*)(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco,
                                   XLATEOBJ* pxlo, RECTL* prclDest, RECTL* prclSrc,
                                   BLENDOBJ* pBlendObj);
using PFN_DrvGradientFill = BOOL (*)(SURFOBJ* pso, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                     TRIVERTEX* pVertex, ULONG nVertex, void* pMesh, ULONG nMesh,
                                     RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode);

// GetInfo modes.
inline constexpr DWORD OEMGI_GETSIGNATURE = 1;
inline constexpr DWORD OEMGI_GETINTERFACEVERSION = 2;
inline constexpr DWORD OEMGI_GETVERSION = 3;
inline constexpr DWORD OEMGI_GETPUBLISHERINFO = 4;

// The plug-in interface version a rendering plug-in reports in EnableDriver.
inline constexpr ULONG PRINTER_OEMINTF_VERSION = 0x00010000;

// ---- Plug-in interfaces ------------------------------------------------------------------
// Declared in slot order without virtual destructors: an object's table holds
// exactly these slots. IPrintOemUni2 has 27 (0-26).

// {D67EBBF1-78BF-11D1-9480-00A0C90640B8}
inline constexpr IID IID_IPrintOemDriverUni = {
    0xD67EBBF1, 0x78BF, 0x11D1, {0x94, 0x80, 0x00, 0xA0, 0xC9, 0x06, 0x40, 0xB8}};
// {B91220AC-15CC-4E7A-A21E-9591F34D6F6C}
inline constexpr IID IID_IPrintOemUni2 = {
    0xB91220AC, 0x15CC, 0x4E7A, {0xA2, 0x1E, 0x95, 0x91, 0xF3, 0x4D, 0x6F, 0x6C}};
// The first version of the rendering interface: only ever refused here.
inline constexpr IID IID_IPrintOemUni = {
    0x51C0E7A2, 0x3B5D, 0x4C2E, {0x9E, 0x41, 0x7A, 0x0D, 0x6B, 0x93, 0xC4, 0x18}};

// The host's services to a rendering plug-in.
class IPrintOemDriverUni : public IUnknown {
public:
    // Writes to the job's spool stream; S_OK when every byte was taken.
    virtual HRESULT DrvWriteSpoolBuf(PDEVOBJ pdevobj, void* buffer, DWORD size, DWORD* written) = 0;
    // One of the host's standard variables (SVI_...) into `buffer`; `needed`
    // receives the size the variable takes.
    virtual HRESULT DrvGetStandardVariable(PDEVOBJ pdevobj, DWORD index, void* buffer, DWORD size,
                                           DWORD* needed) = 0;
};

class IPrintOemCommon : public IUnknown {
public:
    virtual HRESULT GetInfo(DWORD mode, void* buffer, DWORD size, DWORD* needed) = 0;  // 3
    virtual HRESULT DevMode(DWORD mode, OEMDMPARAM* param) = 0;                       // 4
};

class IPrintOemEngine : public IPrintOemCommon {
public:
    virtual HRESULT EnableDriver(DWORD engineVersion, DWORD size, DRVENABLEDATA* ded) = 0;  // 5
    virtual HRESULT DisableDriver() = 0;                                                     // 6
    virtual HRESULT EnablePDEV(PDEVOBJ pdevobj, char16_t* printerName, ULONG cPatterns,
                               HSURF* patterns, ULONG cjGdiInfo, GDIINFO* gdiInfo,
                               ULONG cjDevInfo, DEVINFO* devInfo, DRVENABLEDATA* ded,
                               void** pdevOEM) = 0;                                          // 7
    virtual HRESULT DisablePDEV(PDEVOBJ pdevobj) = 0;                                        // 8
    virtual HRESULT ResetPDEV(PDEVOBJ oldObj, PDEVOBJ newObj) = 0;                           // 9
};

class IPrintOemUni : public IPrintOemEngine {
public:
    virtual HRESULT PublishDriverInterface(IUnknown* driver) = 0;                      // 10
    virtual HRESULT GetImplementedMethod(const char* methodName) = 0;                  // 11
    virtual HRESULT DriverDMS(void* devobj, void* buffer, DWORD size, DWORD* needed) = 0;  // 12
    virtual HRESULT CommandCallback(PDEVOBJ pdevobj, DWORD callbackId, DWORD count,
                                    DWORD* params, int* result) = 0;                   // 13
    // `result` receives TRUE when the plug-in took the band, FALSE otherwise.
    virtual HRESULT ImageProcessing(PDEVOBJ pdevobj, BYTE* color, BITMAPINFOHEADER* header,
                                    BYTE* colorTable, DWORD callbackId, IPPARAMS* params,
                                    BOOL* result) = 0;                                 // 14
    virtual HRESULT FilterGraphics(PDEVOBJ pdevobj, BYTE* buffer, DWORD length) = 0;   // 15
    virtual HRESULT Compression(PDEVOBJ pdevobj, BYTE* in, BYTE* out, DWORD inLength,
                                DWORD outLength, int* result) = 0;                     // 16
    virtual HRESULT HalftonePattern(PDEVOBJ pdevobj, BYTE* pattern, DWORD width, DWORD height,
                                    DWORD patternId, DWORD resourceId) = 0;            // 17
    virtual HRESULT MemoryUsage(PDEVOBJ pdevobj, OEMMEMORYUSAGE* usage) = 0;           // 18
    virtual HRESULT TTYGetInfo(PDEVOBJ pdevobj, DWORD mode, void* buffer, DWORD size,
                               DWORD* needed) = 0;                                     // 19
    virtual HRESULT DownloadFontHeader(PDEVOBJ pdevobj, UNIFONTOBJ* font, DWORD* result) = 0;  // 20
    virtual HRESULT DownloadCharGlyph(PDEVOBJ pdevobj, UNIFONTOBJ* font, HGLYPH glyph,
                                      DWORD* width, DWORD* result) = 0;                // 21
    virtual HRESULT TTDownloadMethod(PDEVOBJ pdevobj, UNIFONTOBJ* font, DWORD* result) = 0;  // 22
    virtual HRESULT OutputCharStr(PDEVOBJ pdevobj, UNIFONTOBJ* font, DWORD type, DWORD count,
                                  void* glyphs) = 0;                                   // 23
    virtual HRESULT SendFontCmd(PDEVOBJ pdevobj, UNIFONTOBJ* font, FINVOCATION* command) = 0;  // 24
    virtual HRESULT TextOutAsBitmap(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco,
                                    RECTL* prclExtra, RECTL* prclOpaque, BRUSHOBJ* pboFore,
                                    BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) = 0;  // 25
};

class IPrintOemUni2 : public IPrintOemUni {
public:
    virtual HRESULT WritePrinter(PDEVOBJ pdevobj, void* buffer, DWORD length, DWORD* written) = 0;  // 26
};

// =====================================================================================
// User-interface plug-ins and the common property-sheet library
// =====================================================================================
}  // namespace win

// Window handles: the same type as the dialog layer's (ui::HWND).
struct HWND__;

namespace win {

using HWND = ::HWND__*;
using WORD = std::uint16_t;
using LANGID = std::uint16_t;
using UINT = unsigned int;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using LONG_PTR = std::intptr_t;
using INT_PTR = std::intptr_t;
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

// ---- Public device mode ---------------------------------------------------------------
// The fields of the public device mode that the plug-ins and hosts touch, at
// their Windows offsets; dmSize bytes are followed by dmDriverExtra private bytes.
struct DEVMODEW {
    char16_t dmDeviceName[32];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    std::int16_t dmOrientation;
    std::int16_t dmPaperSize;
    std::int16_t dmPaperLength;
    std::int16_t dmPaperWidth;
    std::int16_t dmScale;
    std::int16_t dmCopies;
    std::int16_t dmDefaultSource;
    std::int16_t dmPrintQuality;
    std::int16_t dmColor;
    std::int16_t dmDuplex;
    std::int16_t dmYResolution;
    std::int16_t dmTTOption;
    std::int16_t dmCollate;
    char16_t dmFormName[32];
    WORD dmLogPixels;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFlags;
    DWORD dmDisplayFrequency;
    DWORD dmICMMethod;
    DWORD dmICMIntent;
    DWORD dmMediaType;
    DWORD dmDitherType;
    DWORD dmReserved1;
    DWORD dmReserved2;
    DWORD dmPanningWidth;
    DWORD dmPanningHeight;
};
static_assert(sizeof(DEVMODEW) == 220);
static_assert(offsetof(DEVMODEW, dmSize) == 68);
static_assert(offsetof(DEVMODEW, dmDriverExtra) == 70);
static_assert(offsetof(DEVMODEW, dmPrintQuality) == 90);
static_assert(offsetof(DEVMODEW, dmYResolution) == 96);
static_assert(offsetof(DEVMODEW, dmFormName) == 102);
static_assert(offsetof(DEVMODEW, dmICMMethod) == 188);
inline constexpr DWORD DM_USER_DEFAULT = 0x40;  // OEMUIPSPARAM.dwFlags: the user's default settings

// ---- Items of the common property-sheet library ---------------------------------------
struct OPTPARAM {
    WORD cbSize;
    BYTE Flags;
    BYTE Style;
    char16_t* pData;
    ULONG_PTR IconID;
    LPARAM lParam;
    ULONG_PTR dwReserved[2];
};

// Up-down arrow items: OPTPARAM[1].IconID is the lowest value, lParam the highest.
struct OPTTYPE {
    WORD cbSize;
    BYTE Type;
    BYTE Flags;
    WORD Count;
    WORD BegCtrlID;
    OPTPARAM* pOptParam;
    WORD Style;
    WORD wReserved[3];
    ULONG_PTR dwReserved[3];
};
inline constexpr BYTE TVOT_UDARROW = 6;

struct OPTITEM {
    WORD cbSize;
    BYTE Level;
    BYTE DlgPageIdx;
    DWORD Flags;
    ULONG_PTR UserData;
    char16_t* pName;
    LONG_PTR Sel;            // the selection (or a pointer for some types)
    void* pExtChkBox;
    OPTTYPE* pOptType;
    DWORD HelpIndex;
    BYTE DMPubID;
    BYTE UserItemID;
    WORD wReserved;
    void* pOIExt;
    ULONG_PTR dwReserved[3];
};
static_assert(sizeof(OPTITEM) == 88);
static_assert(offsetof(OPTITEM, Flags) == 4);
static_assert(offsetof(OPTITEM, pName) == 16);
static_assert(offsetof(OPTITEM, Sel) == 24);
static_assert(offsetof(OPTITEM, pOptType) == 40);
static_assert(offsetof(OPTITEM, DMPubID) == 52);
static_assert(offsetof(OPTITEM, UserItemID) == 53);

inline constexpr DWORD OPTIF_COLLAPSE = 0x00000001;
inline constexpr DWORD OPTIF_HIDE = 0x00000002;
inline constexpr DWORD OPTIF_CHANGED = 0x00000100;
inline constexpr DWORD OPTIF_DISABLED = 0x00000200;

inline constexpr BYTE DMPUB_NONE = 0;
inline constexpr BYTE DMPUB_COPIES_COLLATE = 3;
inline constexpr BYTE DMPUB_PRINTQUALITY = 5;
inline constexpr BYTE DMPUB_COLOR = 6;
inline constexpr BYTE DMPUB_FORMNAME = 9;
inline constexpr BYTE DMPUB_ICMMETHOD = 10;
inline constexpr BYTE DMPUB_MEDIATYPE = 12;
inline constexpr BYTE DMPUB_QUALITY = 15;

// The library's text id of an item name ("Device Option" and the like).
inline constexpr ULONG_PTR IDS_CPSUI_DEVICEOPTIONS = 64831;

// ---- Callbacks ----------------------------------------------------------------------
struct CPSUICBPARAM {
    WORD cbSize;
    WORD Reason;
    HWND hDlg;
    OPTITEM* pOptItem;
    WORD cOptItem;
    WORD Flags;
    OPTITEM* pCurItem;
    LONG_PTR OldSel;
    ULONG_PTR UserData;
    ULONG_PTR Result;
};
using PFNCPSUICALLBACK = LONG (*)(CPSUICBPARAM* param);

inline constexpr WORD CPSUICB_REASON_SEL_CHANGED = 0;
inline constexpr WORD CPSUICB_REASON_APPLYNOW = 6;
inline constexpr WORD CPSUICB_REASON_SETACTIVE = 10;
inline constexpr WORD CPSUICB_REASON_KILLACTIVE = 11;

inline constexpr LONG CPSUICB_ACTION_NONE = 0;
inline constexpr LONG CPSUICB_ACTION_OPTIF_CHANGED = 1;
inline constexpr LONG CPSUICB_ACTION_ITEMS_APPLIED = 4;

// ---- Pages and sheets ---------------------------------------------------------------
struct DLGPAGE {
    WORD cbSize;
    WORD Flags;
    DLGPROC DlgProc;
    char16_t* pTabName;
    ULONG_PTR IconID;
    WORD DlgTemplateID;      // a template of the caller's module
};
static_assert(sizeof(DLGPAGE) == 40);
static_assert(offsetof(DLGPAGE, DlgProc) == 8);
static_assert(offsetof(DLGPAGE, pTabName) == 16);
static_assert(offsetof(DLGPAGE, DlgTemplateID) == 32);

struct COMPROPSHEETUI {
    WORD cbSize;
    WORD Flags;
    void* hInstCaller;
    char16_t* pCallerName;
    ULONG_PTR UserData;
    char16_t* pHelpFile;
    PFNCPSUICALLBACK pfnCallBack;
    OPTITEM* pOptItem;
    DLGPAGE* pDlgPage;
    WORD cOptItem;
    WORD cDlgPage;
    ULONG_PTR IconID;
    char16_t* pOptItemName;
    WORD CallerVersion;
    WORD OptItemVersion;
    ULONG_PTR dwReserved[4];
};
static_assert(sizeof(COMPROPSHEETUI) == 128);
static_assert(offsetof(COMPROPSHEETUI, pfnCallBack) == 40);
static_assert(offsetof(COMPROPSHEETUI, cOptItem) == 64);
static_assert(offsetof(COMPROPSHEETUI, pOptItemName) == 80);
static_assert(offsetof(COMPROPSHEETUI, CallerVersion) == 88);
inline constexpr WORD CPSUIF_UPDATE_PERMISSION = 0x0001;

// The library's services to a sheet's owner.
using PFNCOMPROPSHEET = LONG_PTR (*)(HANDLE hComPropSheet, UINT function, LPARAM lParam1, LPARAM lParam2);
inline constexpr UINT CPSFUNC_ADD_PCOMPROPSHEETUIW = 2;
inline constexpr UINT CPSFUNC_SET_HSTARTPAGE = 11;
inline constexpr UINT CPSFUNC_SET_DATABLOCK = 15;
inline constexpr UINT CPSFUNC_QUERY_DATABLOCK = 16;
inline constexpr LPARAM SSP_STDPAGE2 = 10002;   // Unidrv's document page

// A data block of the sheet. CPSFUNC_SET_DATABLOCK: lParam1 the block,
// lParam2 its id; returns the bytes kept. CPSFUNC_QUERY_DATABLOCK: lParam1 a
// block whose cbData is the buffer's size, lParam2 the id; returns the bytes
// copied, 0 when there is no such block or the buffer is too small.
struct CPSUIDATABLOCK {
    DWORD cbData;
    BYTE* pbData;
};

// What a page's dialog procedure gets with WM_INITDIALOG (lParam).
struct PSPINFO {
    WORD cbSize;
    WORD wReserved;
    HANDLE hComPropSheet;
    HANDLE hCPSUIPage;
    PFNCOMPROPSHEET pfnComPropSheet;
};

struct PROPSHEETUI_INFO {
    WORD cbSize;
    WORD Version;
    WORD Flags;
    WORD Reason;
    HANDLE hComPropSheet;
    PFNCOMPROPSHEET pfnComPropSheet;
    LPARAM lParamInit;
    ULONG_PTR UserData;
    ULONG_PTR Result;
};
inline constexpr WORD PROPSHEETUI_INFO_VERSION = 0x0100;

inline constexpr WORD PROPSHEETUI_REASON_INIT = 0;
inline constexpr WORD PROPSHEETUI_REASON_GET_INFO_HEADER = 1;
inline constexpr WORD PROPSHEETUI_REASON_DESTROY = 2;
inline constexpr WORD PROPSHEETUI_REASON_SET_RESULT = 3;
inline constexpr WORD PROPSHEETUI_REASON_GET_ICON = 4;

struct PROPSHEETUI_INFO_HEADER {
    WORD cbSize;
    WORD Flags;
    char16_t* pTitle;
    HWND hWndParent;
    void* hInst;
    ULONG_PTR IconID;
};

struct SETRESULT_INFO {
    WORD cbSize;
    WORD wReserved;
    HANDLE hSetResult;
    LRESULT Result;
};

// ---- Plug-in records ------------------------------------------------------------------
// The heap a host hands a plug-in for the texts of its items
// (OEMCUIPPARAM.hOEMHeap points to one). Memory stays the host's: it frees it
// with the heap.
struct OEMHEAP {
    void* (*Alloc)(OEMHEAP* heap, std::size_t bytes);  // zeroed; null when out of memory
};

struct OEMCUIPPARAM;
using OEMCUIPCALLBACK = LONG (*)(CPSUICBPARAM* param, OEMCUIPPARAM* oemParam);

// CommonUIProp's record: Unidrv's items, and room for the plug-in's.
struct OEMCUIPPARAM {
    DWORD cbSize;
    void* poemuiobj;
    HANDLE hPrinter;
    char16_t* pPrinterName;
    void* hModule;
    OEMHEAP* hOEMHeap;           // the host's heap for the plug-in's texts
    DEVMODEW* pPublicDM;
    void* pOEMDM;
    DWORD dwFlags;
    OPTITEM* pDrvOptItems;
    DWORD cDrvOptItems;
    OPTITEM* pOEMOptItems;       // null on the first call
    DWORD cOEMOptItems;          // the first call returns the count it needs here
    void* pOEMUserData;
    OEMCUIPCALLBACK OEMCUIPCallback;
};
inline constexpr DWORD OEMCUIP_DOCPROP = 1;
inline constexpr DWORD OEMCUIP_PRNPROP = 2;

// The document / printer property sheets' record, 88 bytes.
struct OEMUIPSPARAM {
    DWORD cbSize;
    void* poemuiobj;
    HANDLE hPrinter;
    char16_t* pPrinterName;
    void* hModule;
    HANDLE hOEMHeap;
    DEVMODEW* pPublicDM;
    void* pOEMDM;
    void* pOEMUserData;
    DWORD dwFlags;
    void* pOemEntry;
};
static_assert(sizeof(OEMUIPSPARAM) == 88);
static_assert(offsetof(OEMUIPSPARAM, pPublicDM) == 48);
static_assert(offsetof(OEMUIPSPARAM, pOEMDM) == 56);
static_assert(offsetof(OEMUIPSPARAM, dwFlags) == 72);


// ---- The interfaces -----------------------------------------------------------------
// {C6A7A9D0-774C-11D1-947F-00A0C90640B8}
inline constexpr IID IID_IPrintOemUI = {
    0xC6A7A9D0, 0x774C, 0x11D1, {0x94, 0x7F, 0x00, 0xA0, 0xC9, 0x06, 0x40, 0xB8}};
// Our own id of Unidrv's user-interface service.
inline constexpr IID IID_IPrintOemDriverUI = {
    0x6E2B4D91, 0x0C37, 0x4A55, {0x8F, 0x12, 0x3D, 0x9A, 0x71, 0xC4, 0x2E, 0x60}};

// Unidrv's services to a user-interface plug-in.
class IPrintOemDriverUI : public IUnknown {
public:
    // The item's new selection goes into the driver's settings.
    virtual HRESULT DrvUpdateUISetting(void* poemuiobj, OPTITEM* item, DWORD previousSelection, DWORD mode) = 0;  // 3
};

// Slots 0-16.
class IPrintOemUI : public IPrintOemCommon {
public:
    virtual HRESULT PublishDriverInterface(IUnknown* driver) = 0;                          // 5
    virtual HRESULT CommonUIProp(DWORD mode, OEMCUIPPARAM* param) = 0;                     // 6
    virtual HRESULT DocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) = 0;     // 7
    virtual HRESULT DevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) = 0;       // 8
    virtual HRESULT DevQueryPrintEx(void* poemuiobj, void* info, DEVMODEW* publicDM, void* oemDM) = 0;  // 9
    virtual HRESULT DeviceCapabilities(void* poemuiobj, HANDLE printer, char16_t* deviceName, WORD capability,
                                       void* output, DEVMODEW* publicDM, void* oemDM, DWORD old,
                                       DWORD* result) = 0;                                 // 10
    virtual HRESULT UpgradePrinter(DWORD level, BYTE* driverUpgradeInfo) = 0;              // 11
    virtual HRESULT PrinterEvent(char16_t* printerName, int driverEvent, DWORD flags, LPARAM lParam) = 0;  // 12
    virtual HRESULT DriverEvent(DWORD driverEvent, DWORD level, BYTE* driverInfo, LPARAM lParam) = 0;  // 13
    virtual HRESULT QueryColorProfile(HANDLE printer, void* poemuiobj, DEVMODEW* publicDM, void* oemDM,
                                      ULONG queryMode, void* profileData, ULONG* size, FLONG* flags) = 0;  // 14
    virtual HRESULT FontInstallerDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) = 0;  // 15
    virtual HRESULT UpdateExternalFonts(HANDLE printer, HANDLE heap, char16_t* cartridges) = 0;  // 16
};

}  // namespace win
