// The model name table, the file-output ports and the classification of a
// printer by its driver and port.
#include <algorithm>
#include <string_view>

#include "bidi/printers.h"

namespace QzBidi {

// Row 9 is the QZK-8n; the other rows name the maker's other models.
const std::array<ModelName, 11> kModelNames = {{
    {u"Kestova Model 01", 0x001},
    {u"Kestova Model 02", 0x002},
    {u"Kestova Model 03", 0x004},
    {u"Kestova Model 04", 0x008},
    {u"Kestova Model 05", 0x010},
    {u"Kestova Model 06", 0x020},
    {u"Kestova Model 07", 0x040},
    {u"Kestova Model 08", 0x080},
    {u"Kestova QZK-8n", PRINTER_KIND_QZK8N},
    {u"Kestova Model 10", 0x200},
    {u"Kestova Model 11", 0x400},
}};

// A printer on any of these ports counts as file output; names are compared exactly, colon
// included.
const std::array<const char16_t*, 11> kFileOutputPorts = {
    u"QZK8nFPort:", u"M01FPort:", u"M02FPort:", u"M03FPort:", u"M04FPort:", u"M05FPort:",
    u"M06FPort:",   u"M07FPort:", u"M08FPort:", u"M10FPort:", u"FILE:",
};

namespace {

// Exact match on the driver name; an unknown driver gives 0, and EnumTargetPrinters then skips the
// printer because no model bit matches.
std::uint32_t ModelBit(std::u16string_view driver) {
    for (const ModelName& row : kModelNames) {
        if (driver == row.driver) return row.bit;
    }
    return 0;
}

bool IsFileOutputPort(std::u16string_view port) {
    return std::any_of(kFileOutputPorts.begin(), kFileOutputPorts.end(),
                       [&](const char16_t* name) { return port == name; });
}

}  // namespace

// The result is the model bit ORed with one port kind. The file-output test comes first, so a
// queue whose name contains "FileOutput" is FILE even on a TCP/IP port; otherwise a port with a
// host address is NETWORK and any other is LOCAL. A nameless printer or an exception gives 0.
std::uint32_t ClassifyPrinter(const win::PRINTER_INFO_2W& printer) noexcept {
    try {
        if (printer.pPrinterName.empty()) return 0;
        const std::uint32_t model = ModelBit(printer.pDriverName);
        if (printer.pPrinterName.find(u"FileOutput") != std::u16string::npos ||
            IsFileOutputPort(printer.pPortName)) {
            return model | PRINTER_KIND_FILE;
        }
        const bool network = GetPortHostAddress(nullptr, printer.pPortName.c_str());
        return model | (network ? PRINTER_KIND_NETWORK : PRINTER_KIND_LOCAL);
    } catch (...) {
        return 0;
    }
}

}  // namespace QzBidi
