// A request's result code as the user sees it: the code's message in a
// warning box, with the code in brackets.
#include "maintenance/readers.h"
#include "maintenance/requests/request_facade.h"
#include "wizardkit/wizardkit.h"

namespace servicetool {

void ShowRequestError(int code) {
    const int text = maintenance::RequestErrorString(code);
    if (text != 0) wizardkit::ShowWarning(static_cast<std::uint32_t>(text), code);
}

}  // namespace servicetool
