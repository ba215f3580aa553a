// A recording stand-in for the image library's seven exports the page path
// calls: each call is logged; results are set by the test; a band writes a
// few bytes to the spool stream and to block stream 1, the page end appends
// stream 1, the close writes the end on the spool stream.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imgproc/rasterprep.h"

namespace drvrender::testing {

struct FakeRasterprep {
    std::vector<std::string> calls;
    std::int32_t openError = 0;
    std::int32_t bandResult = 0;
    std::int32_t endResult = 0;
    std::int32_t closeResult = 0;
    std::int32_t transferOpenError = 0;
    std::int32_t lastCallbackResult = 0;  // of the library's last own write
    std::vector<const std::uint8_t*> bandRows;
    YMJobParam job{};
    YMPrintParam print{};
};

FakeRasterprep& Fake();
void ResetFake();

}  // namespace drvrender::testing
