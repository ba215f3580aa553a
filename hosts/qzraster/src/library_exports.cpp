/*
 * Hands out one table of the linked library's own export functions for the run loop to call
 * through; the initialiser's order must match LibraryExports' field order.
 */
#include "library_exports.h"

namespace qzraster {

const LibraryExports& RasterprepExports() {
    // Function addresses are constant expressions, so the table is built with no run-time
    // initialisation and the returned reference stays valid for the whole run.
    static constexpr LibraryExports kExports = {&OpenYMImgProcessParam, &YMImgProcess,
                                                &YMImgProcess_RGBA, &YMEndPage,
                                                &CloseYMImgProcessParam,
                                                &OpenYMMakeTransFileParam,
                                                &YMMakeTransFile,
                                                &CloseYMMakeTransFileParam};
    return kExports;
}

}  // namespace qzraster
