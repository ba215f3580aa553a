/*
 * Runs one request against a named printer queue: the name is turned into UTF-8, the printer
 * opened, the caller's single call made with the shared error record, and the printer closed.
 * RunTextRequest builds on it, holding the library's returned text in a pointer that frees it
 * through qzbidi_free_string.
 */
#include "printer_access.h"

#include <memory>

#include "bidi/printers.h"
#include "firmware/update.h"

namespace firmware::detail {
namespace {

struct FreeText {
    void operator()(char* text) const { qzbidi_free_string(text); }
};

}  // namespace

int RunRequest(const std::u16string& queue, const PrinterCall& call) {
    const std::string name = QzBidi::WideToUtf8(queue.c_str());
    qzbidi_error_tag error{0, nullptr};
    qzbidi_printer_tag* printer = qzbidi_open_printer(name.c_str(), &error);
    if (error.code != 0) return error.code;
    call(printer, &error);
    qzbidi_close_printer(printer);
    return error.code;
}

int RunTextRequest(const std::u16string& queue, TextCall call, std::string& text) {
    std::unique_ptr<char, FreeText> held;
    const int code = RunRequest(queue, [&](qzbidi_printer_tag* p, qzbidi_error_tag* e) { held.reset(call(p, e)); });
    if (code != 0) return code;
    if (!held) return kInvalidDocument;
    text = held.get();
    return 0;
}

}  // namespace firmware::detail
