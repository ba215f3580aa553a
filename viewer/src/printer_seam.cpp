/*
 * A seam whose choosing and sending both report printer not found (570), zeroing detail; one
 * static instance is shared.
 */
#include "printer_seam.h"

namespace jobview {
namespace {

class StandIn final : public PrinterSeam {
public:
    int SelectPrinter(int) override { return kPrinterNotFound; }
    int SendFile(const std::u16string&, int, int& detail) override {
        detail = 0;
        return kPrinterNotFound;
    }
};

}  // namespace

PrinterSeam& StandInPrinterSeam() {
    static StandIn seam;
    return seam;
}

}  // namespace jobview
