// The fixed names the installer works with.
#pragma once

#include <string_view>

namespace drvsetup {

inline constexpr std::u16string_view kDriverName = u"Kestova QZK-8n";
// The first 11 characters of a driver name of this printer family.
inline constexpr std::u16string_view kDriverFamily = u"Kestova QZK";
inline constexpr std::u16string_view kEnvironment = u"Windows x64";
inline constexpr std::u16string_view kPortName = u"QZK8nFPort";
inline constexpr std::u16string_view kMonitorLibrary = u"QZK8nFportmon.dll";
inline constexpr std::u16string_view kMonitorUiLibrary = u"QZK8nFportui.dll";
// Where printers of the family wait while the port monitor is replaced.
inline constexpr std::u16string_view kParkingPort = u"LPT1:";
inline constexpr std::u16string_view kFilePrinterName = u"Kestova QZK-8n FileOutput";
inline constexpr std::u16string_view kPrintProcessor = u"WinPrint";
inline constexpr std::u16string_view kDataType = u"RAW";
inline constexpr short kFilePrinterPaperSize = 137;

// The package beside the installer and its first line's word, which marks
// an installed copy (Windows\inf\oem<N>.inf) as one of ours.
inline constexpr std::u16string_view kPackageName = u"QZK-8n.inf";
inline constexpr std::u16string_view kPrintUiLibrary = u"printui.dll";
inline constexpr char kPrintUiEntry[] = "PrintUIEntryW";
inline constexpr std::u16string_view kRundll32 = u"rundll32";
// The printer-installation command, the same on both ways.
inline constexpr std::u16string_view kInstallCommand =
    u"/ia /m \"Kestova QZK-8n\" /f \".\\QZK-8n.inf\" /h \"x64\"";

// String ids of the installer's tables.
inline constexpr unsigned IDS_INSTALL_FAILED = 503;
inline constexpr unsigned IDS_INSTALL_AGAIN = 504;
inline constexpr unsigned IDS_ERROR_CAPTION = 512;
inline constexpr unsigned IDS_COPYING = 513;

// Resources of the progress window.
inline constexpr unsigned IDD_COPYING = 129;
inline constexpr unsigned IDI_PRINTER = 128;
inline constexpr int IDC_COPYING_TEXT = 1003;
inline constexpr int IDC_COPYING_ICON = 1004;

// The run's final codes.
inline constexpr int kDriverNotInstalled = -4;
inline constexpr int kRundllNotStarted = -5;
inline constexpr int kNoEntry = -6;
inline constexpr int kNoPrintUi = -7;
inline constexpr int kPortFailed = -10;
inline constexpr int kMoveBackFailed = -11;
inline constexpr int kAddPrinterFailed = -12;

}  // namespace drvsetup
