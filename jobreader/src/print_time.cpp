#include "print_time.h"

#include "reader_state.h"

namespace ympreader {

int PrintTimeHundredths(const PrintTimeInputs& in) {
    // b: the white passes, two only when the ink configuration has white.
    const int a = in.whiteLayers;
    const int b = (a > 2 && (in.inkConfiguration & 0x0F) != 0) ? 2 : a > 0 ? 1 : 0;
    // d: the time of one pass, by print mode.
    int d = 10;
    switch (in.passCharacter) {
    case '#': d = 12; break;
    case '<': d = 14; break;
    case ';': d = 15; break;
    default: break;
    }
    int x = in.passCount - b;
    // In a multiple-pass job the first eight passes count as 80.
    x = in.multiplePass != 0 ? (x - 8) * d + 80 : x * d;
    int y = x + 10 * b;
    if (in.twice != 0) y *= 2;
    return static_cast<int>(y * 2.5);
}

int CYmpFile::GetPrintTime() const {
    const JobSettings& s = state_->settings;
    return PrintTimeHundredths({s.passCharacter, s.driver.byte14, s.driver2.byte18, s.inkConfiguration,
                                s.multiplePass, s.driver.byte10});
}

}  // namespace ympreader
