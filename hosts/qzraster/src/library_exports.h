// The library's exports the run loop calls, as a table: the program uses
// rasterprep's own; tests put recorders in their place.
#pragma once

#include "imgproc/rasterprep.h"

namespace qzraster {

struct LibraryExports {
    decltype(&OpenYMImgProcessParam) open;
    decltype(&YMImgProcess) process;
    decltype(&YMImgProcess_RGBA) processRgba;
    decltype(&YMEndPage) endPage;
    decltype(&CloseYMImgProcessParam) close;
    decltype(&OpenYMMakeTransFileParam) openTransfer;
    decltype(&YMMakeTransFile) makeTransfer;
    decltype(&CloseYMMakeTransFileParam) closeTransfer;
};

// The exports of the library the program is linked with.
const LibraryExports& RasterprepExports();

}  // namespace qzraster
