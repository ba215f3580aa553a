// The installer's printers: parking the family's printers on the file port,
// moving them back, the file-output printer, and the driver's presence.
#include <algorithm>
#include <cstring>

#include "app.h"
#include "devmode_fields.h"
#include "installer.h"
#include "names.h"
#include "platform/text.h"

namespace drvsetup {

namespace {

bool InFamily(const win::PRINTER_INFO_2W& printer) {
    return std::u16string_view(printer.pDriverName).starts_with(kDriverFamily);
}

// Closes a printer handle when it goes.
struct PrinterHandle {
    win::HANDLE handle = nullptr;
    ~PrinterHandle() {
        if (handle != nullptr) win::ClosePrinter(handle);
    }
};

// The file-output printer's paper: size 137, no custom length or width.
void SetFilePrinterPaper(std::vector<std::uint8_t>& devMode) {
    if (devMode.size() < kDevModeHeadBytes) return;
    win::DEVMODEW head{};
    std::memcpy(&head, devMode.data(), kDevModeHeadBytes);
    head.dmFields &= ~(DM_PAPERLENGTH | DM_PAPERWIDTH);
    head.dmFields |= DM_PAPERSIZE;
    head.dmPaperSize = kFilePrinterPaperSize;
    std::memcpy(devMode.data(), &head, kDevModeHeadBytes);
}

}  // namespace

int CInstaller::FindQZFPrinter(bool* moved, bool* hasFilePrinter) {
    // The layer answers in one call: a failure is the size query's.
    std::vector<win::PRINTER_INFO_2W> printers;
    if (!win::EnumPrintersW(win::PRINTER_ENUM_LOCAL, nullptr, 2, &printers)) {
        ShowApiError(u"FindQZFPrinter:EnumPrinters1", win::GetLastError());
        return -1;
    }
    int count = 0;
    for (const auto& p : printers) {
        if (!InFamily(p)) continue;
        ++count;
        if (!qz::EqualsNoCase(p.pPortName, kPortName)) continue;
        *moved = true;
        if (std::u16string_view(p.pDriverName).starts_with(kDriverName)) *hasFilePrinter = true;
        if (FindResetPrinter(p.pPrinterName, kParkingPort)) parked_.push_back(p.pPrinterName);
    }
    return count;
}

bool CInstaller::FindResetPrinter(const std::u16string& printer, std::u16string_view port) {
    PrinterHandle h;
    const win::PRINTER_DEFAULTSW defaults{nullptr, nullptr, win::PRINTER_ALL_ACCESS};
    if (!win::OpenPrinterW(printer.c_str(), &h.handle, &defaults)) return true;
    win::PRINTER_INFO_2W info;
    if (!win::GetPrinterW(h.handle, 2, &info)) {
        ShowApiError(u"FindResetPrinter:GetPrinter1", win::GetLastError());
        return false;
    }
    info.pPortName = port;
    if (!win::SetPrinterW(h.handle, 2, info, 0)) {
        ShowApiError(u"FindResetPrinter:SetPrinter", win::GetLastError());
        return false;
    }
    return true;
}

bool CInstaller::SetPrinterPort() {
    std::vector<win::PRINTER_INFO_2W> printers;
    if (!win::EnumPrintersW(win::PRINTER_ENUM_LOCAL, nullptr, 2, &printers)) {
        ShowApiError(u"SetPrinterPort:EnumPrinters1", win::GetLastError());
        return false;
    }
    bool ok = true;
    for (auto& p : printers) {
        // Only the printers this run parked: one that sat on the parking
        // port before stays there.
        if (!InFamily(p) || p.pPortName != kParkingPort ||
            std::find(parked_.begin(), parked_.end(), p.pPrinterName) == parked_.end()) {
            continue;
        }
        p.pPortName = kPortName;
        // No security descriptor: the printer keeps its own.
        PrinterHandle h;
        const win::PRINTER_DEFAULTSW defaults{nullptr, nullptr, win::PRINTER_ACCESS_ADMINISTER};
        if (!win::OpenPrinterW(p.pPrinterName.c_str(), &h.handle, &defaults)) {
            ShowApiError(u"SetPrinterPort:OpenPrinter", win::GetLastError());
            return false;
        }
        if (!win::SetPrinterW(h.handle, 2, p, 0)) {
            ShowApiError(u"SetPrinterPort:SetPrinter", win::GetLastError());
            ok = false;
        }
    }
    return ok;
}

bool CInstaller::AddNewQZFPrinter2() {
    win::PRINTER_INFO_2W info;
    info.pPrinterName = kFilePrinterName;
    info.pPortName = kPortName;
    info.pDriverName = kDriverName;
    info.pPrintProcessor = kPrintProcessor;
    info.pDatatype = kDataType;
    PrinterHandle h;
    h.handle = win::AddPrinterW(nullptr, 2, info);
    if (h.handle == nullptr) {
        const std::uint32_t error = win::GetLastError();
        if (error == win::ERROR_PRINTER_ALREADY_EXISTS) {
            FindResetPrinter(std::u16string(kFilePrinterName), kPortName);
            return true;
        }
        ShowApiError(u"AddNewQZFPrinter2:AddPrinter", error);
        return false;
    }
    // The new printer's paper. A printer read back without a device mode
    // keeps its record.
    win::PRINTER_INFO_2W added;
    if (win::GetPrinterW(h.handle, 2, &added) && added.pDevMode.size() >= kDevModeHeadBytes) {
        SetFilePrinterPaper(added.pDevMode);
        win::SetPrinterW(h.handle, 2, added, 0);
    }
    return true;
}

int CInstaller::FindQZDriver() {
    std::vector<win::DRIVER_INFO_2W> drivers;
    if (!win::EnumPrinterDriversW(nullptr, nullptr, 2, &drivers)) {
        ShowApiError(u"FindQZDriver:EnumPrinterDrivers1", win::GetLastError());
        return -1;
    }
    for (const auto& d : drivers) {
        if (d.pName == kDriverName) return 1;
    }
    return 0;
}

}  // namespace drvsetup
