// EnumTargetPrinters: the local printers a program can work with, in the
// spooler's order.
#include <vector>

#include "bidi/printers.h"
#include "bidi/winsock_session.h"

namespace QzBidi {

namespace {

// Whether the language monitor recognises the printer: it opens with full
// access and its "KsHepCheck" answer is non-empty with a first byte 0. The
// reply starts as FF FF FF FF so that an answer writing nothing never reads
// as status 0; an answer longer than 4 bytes fails the call.
bool AnswersKsHepCheck(const std::u16string& queue) {
    win::PRINTER_DEFAULTSW defaults;
    defaults.DesiredAccess = win::PRINTER_ALL_ACCESS;
    win::HANDLE printer = nullptr;
    if (!win::OpenPrinterW(queue.c_str(), &printer, &defaults)) return false;
    std::uint8_t reply[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    win::DWORD type = 0;
    win::DWORD needed = 0;
    const win::DWORD error = win::GetPrinterDataW(printer, kKsHepCheck, &type, reply, sizeof reply, &needed);
    win::ClosePrinter(printer);
    return error == 0 && needed != 0 && reply[0] == 0;
}

}  // namespace

int EnumTargetPrinters(unsigned mask, EnumTargetPrintersProc proc, void* context) noexcept {
    try {
        std::vector<win::PRINTER_INFO_2W> printers;
        if (!win::EnumPrintersW(win::PRINTER_ENUM_LOCAL, nullptr, 2, &printers)) return -1;
        detail::WinsockSession winsock;
        for (const win::PRINTER_INFO_2W& printer : printers) {
            const std::uint32_t kind = ClassifyPrinter(printer);
            const std::uint32_t matched = kind & mask;
            if ((matched & kPrinterKindModelMask) == 0 || (matched & kPrinterKindPortMask) == 0) continue;
            if ((matched & PRINTER_KIND_LOCAL) != 0 && !AnswersKsHepCheck(printer.pPrinterName)) continue;
            if ((matched & PRINTER_KIND_NETWORK) != 0 &&
                !PingIPv4(GetPrinterIPv4(printer.pPrinterName.c_str()))) {
                continue;
            }
            try {
                if (proc != nullptr && proc(kind, printer.pPrinterName.c_str(), context) == 0) return -4;
            } catch (...) {
                return -3;
            }
        }
        return 0;
    } catch (...) {
        return -1;
    }
}

}  // namespace QzBidi
