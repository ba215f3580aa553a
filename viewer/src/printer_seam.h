// Where the viewer hands a print file to a printer: choosing the printer
// queue, then sending. The viewer uses the sending seam; tests put doubles
// in its place.
#pragma once

#include <string>

namespace jobview {

inline constexpr int kSelectCancelled = 512;
inline constexpr int kPrinterNotFound = 570;

class PrinterSeam {
public:
    virtual ~PrinterSeam() = default;
    // 0 when a printer was chosen; kSelectCancelled when the user cancelled
    // the choice; else a message number (569, 570, 579) or a negative code.
    virtual int SelectPrinter(int sendFileType) = 0;
    // 0 on success, else a message number with its code in `detail`.
    virtual int SendFile(const std::u16string& path, int sendFileType, int& detail) = 0;
};

// A seam that never finds a printer.
PrinterSeam& StandInPrinterSeam();

// The seam the viewer uses by default: lists the printers, lets the user
// choose and sends (printer_choice.cpp).
PrinterSeam& SendingPrinterSeam();

}  // namespace jobview
