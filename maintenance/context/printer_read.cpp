#include "maintenance/context/printer_read.h"

#include "maintenance/context/page_context.h"

namespace servicetool {

bool ReadOrStay(const PageContext& context, int code) {
    if (code == 0) return true;
    context.ShowRequestError(code);
    return false;
}

}  // namespace servicetool
