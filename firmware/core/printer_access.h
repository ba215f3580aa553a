// The one road to the printer: open the queue by its name, make one call of
// the C interface, close, and hand back the error record's code.
#pragma once

#include <functional>
#include <string>

#include "bidi/qzbidi.h"

namespace firmware::detail {

using PrinterCall = std::function<void(qzbidi_printer_tag*, qzbidi_error_tag*)>;
using TextCall = char* (*)(qzbidi_printer_tag*, qzbidi_error_tag*);

// The open's non-zero code returns at once, before any call.
int RunRequest(const std::u16string& queue, const PrinterCall& call);

// A call that returns a heap text: 0 with the text copied into `text` (the
// library's copy freed), or the code; a success without a text is an
// invalid answer.
int RunTextRequest(const std::u16string& queue, TextCall call, std::string& text);

}  // namespace firmware::detail
