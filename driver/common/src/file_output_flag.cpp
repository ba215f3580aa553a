// The file-output-port flag of OEMDEV, from the printer's level-2 port name.
#include <new>
#include <string_view>

#include "drvcommon/oemdev.h"
#include "platform/spooler.h"

void UpdateFileOutputFlag(OEMDEV& dev, win::HANDLE printer) {
    dev.fileOutputPort = 0;
    if (printer == nullptr) return;
    try {
        win::PRINTER_INFO_2W info;
        if (!win::GetPrinterW(printer, 2, &info)) return;
        if (info.pPortName == std::u16string_view(FILE_OUTPUT_PORT_NAME)) dev.fileOutputPort = 1;
    } catch (const std::bad_alloc&) {
        // The printer information cannot be read: the flag stays 0.
    }
}
